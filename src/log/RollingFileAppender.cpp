#include "log/RollingFileAppender.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/MultiThreadManager.h"
#include "platform/core/Debug.h"
#include "platform/system/Application.h"

namespace ZebFramework {

namespace fs = std::filesystem;

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// One write call per record (retried only when the system takes part of it):
// each record reaches the system as soon as it is written, no buffer between.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// "yyyy-MM-dd hh:mm:ss" of one second, 12-hour clock without a marker.
std::string SecondText(std::time_t seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, hour12, local.tm_min, local.tm_sec);
    return buf;
}

// The writer formats the same second many times; the date part is kept.
class WritingClock {
  public:
    void Append(std::string& out, std::chrono::system_clock::time_point time) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
        std::time_t seconds = static_cast<std::time_t>(ms / 1000);
        int millis = static_cast<int>(ms % 1000);
        if (millis < 0) {
            millis += 1000;
            --seconds;
        }
        if (seconds != second_ || text_.empty()) {
            second_ = seconds;
            text_ = SecondText(seconds);
        }
        const char digits[4] = {',', static_cast<char>('0' + millis / 100),
                                static_cast<char>('0' + millis / 10 % 10),
                                static_cast<char>('0' + millis % 10)};
        out += text_;
        out.append(digits, 4);
    }

  private:
    std::time_t second_ = 0;
    std::string text_;
};

void AppendRecord(std::string& out, WritingClock& clock, std::chrono::system_clock::time_point time,
                  const LogData& record) {
    clock.Append(out, time);
    out += '#';
    out += record.Tag;
    out += '#';
    out += record.Log;
    out += '\n';
    if (record.Track) {
        out += *record.Track;
        out += '\n';
    }
}

thread_local WritingClock t_writerClock;

}  // namespace

std::string RollingFileAppender::FormatTime(std::chrono::system_clock::time_point time) {
    std::string out;
    WritingClock().Append(out, time);
    return out;
}

std::string RollingFileAppender::FormatRecord(std::chrono::system_clock::time_point time,
                                              const LogData& record) {
    std::string out;
    WritingClock clock;
    AppendRecord(out, clock, time, record);
    return out;
}

std::shared_ptr<RollingFileAppender> RollingFileAppender::Create() {
    return Create(TextEncoding::UTF8, false);
}

std::shared_ptr<RollingFileAppender> RollingFileAppender::Create(TextEncoding encoding, bool cleanFiles) {
    return Create(encoding, cleanFiles, engine::Application::persistentDataPath() + "/Log");
}

std::shared_ptr<RollingFileAppender> RollingFileAppender::Create(TextEncoding encoding, bool cleanFiles,
                                                                 std::string logRootPath) {
    std::shared_ptr<RollingFileAppender> appender(
        new RollingFileAppender(encoding, cleanFiles, std::move(logRootPath)));
    MultiThreadManager::AddAsyncTask(appender);
    return appender;
}

RollingFileAppender::RollingFileAppender(TextEncoding encoding, bool cleanFiles, std::string logRootPath)
    : encoding_(encoding), cleanFiles_(cleanFiles), logRootPath_(std::move(logRootPath)) {
    Init();
}

RollingFileAppender::~RollingFileAppender() {
    CloseFile();
}

void RollingFileAppender::Init() {
    filePath_ = (fs::path(logRootPath_) / "game.log").string();
    std::error_code ec;
    if (fs::exists(filePath_, ec)) {
        if (cleanFiles_) EmptyOlderLogFiles();
    } else {
        fs::create_directories(logRootPath_, ec);
    }
    OpenFile(encoding_ == TextEncoding::UTF8);
}

// Other ".log" files in the folder are emptied, never deleted. The test is on
// the file's name: a folder path that happens to contain ".log" must not
// make every file in it qualify.
void RollingFileAppender::EmptyOlderLogFiles() const {
    std::error_code ec;
    for (fs::directory_iterator it(logRootPath_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string name = it->path().filename().string();
        if (name.find("game.log") != std::string::npos || name.find(".log") == std::string::npos) continue;
        if (std::FILE* f = std::fopen(it->path().c_str(), "wb")) std::fclose(f);
    }
}

bool RollingFileAppender::OpenFile(bool withBom) {
    // Create mode: an existing file is truncated.
    fd_ = ::open(filePath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    fileLength_ = 0;
    if (fd_ < 0) {
        engine::Debug::LogWarning("RollingFileAppender cannot open " + filePath_ + ": " +
                                  std::strerror(errno));
        fileOpen_ = false;
        return false;
    }
    if (withBom && WriteAll(fd_, kUtf8Bom, 3)) fileLength_ = 3;
    fileOpen_ = true;
    return true;
}

void RollingFileAppender::CloseFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    fileOpen_ = false;
}

void RollingFileAppender::HandleTriggerEvent() {
    if (fileLength_ < maxFileSize.load()) return;
    CloseFile();
    OpenFile(false);
}

void RollingFileAppender::Log(LogData logData) {
    bool wake;
    {
        std::lock_guard lock(lockObj_);
        if (stopFlag_) return;  // the writer is gone or leaving
        waitList_.push_back(std::move(logData));
        wake = writerWaiting_;
    }
    if (wake) wake_.notify_all();
}

bool RollingFileAppender::WritePass() {
    std::size_t written = 0;
    bool ok = true;
    for (; written < writeList_.size(); ++written) {
        if (fd_ >= 0) HandleTriggerEvent();
        if (fd_ < 0) {
            ok = false;
            break;
        }
        lineBuffer_.clear();
        AppendRecord(lineBuffer_, t_writerClock, std::chrono::system_clock::now(), writeList_[written]);
        if (!WriteAll(fd_, lineBuffer_.data(), lineBuffer_.size())) {
            // A disk that fills inside a record leaves part of it: take it
            // back, so the retry writes the record whole, not after a torn line.
            if (::lseek(fd_, fileLength_, SEEK_SET) >= 0) (void)::ftruncate(fd_, fileLength_);
            ok = false;
            break;
        }
        fileLength_ += static_cast<std::int64_t>(lineBuffer_.size());
    }
    writeList_.erase(writeList_.begin(), writeList_.begin() + static_cast<std::ptrdiff_t>(written));
    return ok;
}

void RollingFileAppender::TrimBacklog() {
    if (writeList_.size() <= kMaxBacklog) return;
    std::size_t excess = writeList_.size() - kMaxBacklog;
    writeList_.erase(writeList_.begin(), writeList_.begin() + static_cast<std::ptrdiff_t>(excess));
    lostInEpisode_ += excess;
    lostTotal_ += excess;
}

// A full disk fails every pass: the console hears of it once, not per pass.
void RollingFileAppender::NoteOutcome(bool ok) {
    if (!ok) {
        if (!failing_) engine::Debug::Log(FAILURE_LINE);
        failing_ = true;
        TrimBacklog();
        return;
    }
    if (failing_) engine::Debug::Log(RECOVERED_LINE + std::to_string(lostInEpisode_));
    failing_ = false;
    lostInEpisode_ = 0;
}

void RollingFileAppender::Run() {
    std::unique_lock lock(lockObj_);
    bool stopping = false;
    while (!stopping) {
        writerWaiting_ = true;
        wake_.wait(lock, [this] { return !waitList_.empty() || stopFlag_; });
        writerWaiting_ = false;
        stopping = stopFlag_;  // records handed in before Close are still written
        if (writeList_.empty()) {
            writeList_.swap(waitList_);
        } else {
            for (auto& record : waitList_) writeList_.push_back(std::move(record));
            waitList_.clear();
        }
        writerBusy_ = true;
        lock.unlock();
        NoteOutcome(WritePass());
        lock.lock();
        writerBusy_ = false;
        idle_.notify_all();
    }
    lock.unlock();
    CloseFile();
    lostInEpisode_ += writeList_.size();
    lostTotal_ += writeList_.size();
    writeList_.clear();
    if (lostInEpisode_ > 0) engine::Debug::Log(CLOSED_LOSING_LINE + std::to_string(lostInEpisode_));
    lock.lock();
    writerDone_ = true;
    idle_.notify_all();
}

void RollingFileAppender::Close() {
    {
        std::lock_guard lock(lockObj_);
        stopFlag_ = true;
    }
    wake_.notify_all();
}

bool RollingFileAppender::WaitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(lockObj_);
    // After Close, idle means the writer has ended and closed the file.
    return idle_.wait_for(
        lock, timeout, [this] { return writerDone_ || (!stopFlag_ && waitList_.empty() && !writerBusy_); });
}

}  // namespace ZebFramework
