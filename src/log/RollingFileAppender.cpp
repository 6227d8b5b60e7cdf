#include "log/RollingFileAppender.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/MultiThreadManager.h"
#include "platform/core/Context.h"
#include "platform/core/Debug.h"
#include "platform/system/Application.h"

namespace ZebFramework {

namespace fs = std::filesystem;

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

constexpr std::size_t kBatchBytes = 64 * 1024;
constexpr auto kFatalWait = std::chrono::seconds(1);
constexpr auto kExitWait = std::chrono::seconds(2);

// The bytes the system took: all of them unless it failed.
std::size_t WriteAll(int fd, const char* data, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    return written;
}

// The appenders still open, drained at exit. Never destroyed: the exit
// handler may run after other statics are gone.
struct OpenAppenders {
    std::mutex lock;
    std::vector<std::weak_ptr<RollingFileAppender>> list;
    pid_t process = 0;  // a forked child has no writer threads to wait for
};

OpenAppenders& Open() {
    static auto* open = new OpenAppenders;
    return *open;
}

void DrainAtExit() {
    std::vector<std::shared_ptr<RollingFileAppender>> live;
    {
        std::lock_guard lock(Open().lock);
        if (Open().process != ::getpid()) return;
        for (auto& weak : Open().list)
            if (auto appender = weak.lock()) live.push_back(std::move(appender));
        Open().list.clear();
    }
    for (auto& appender : live) {
        appender->Close();
        appender->WaitUntilIdle(kExitWait);
    }
}

void Remember(const std::shared_ptr<RollingFileAppender>& appender) {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(DrainAtExit); });
    std::lock_guard lock(Open().lock);
    Open().process = ::getpid();
    auto& list = Open().list;
    std::erase_if(list, [](const auto& weak) { return weak.expired(); });
    list.push_back(appender);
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

std::atomic<std::uint64_t> nextAppenderId{0};

}  // namespace

// One thread serves every appender of the process. It sleeps until one has a
// record, waits kFlushDelay for more (an urgent record, a waiter or a Close
// ends that at once), then makes a pass over each appender with work.
class RollingFileAppender::Writer {
  public:
    // The writer of this process; a forked child gets its own (the parent's
    // thread is not in it). Never destroyed: exit handlers still use it.
    static Writer& Get() {
        static std::mutex made;
        static Writer* writer = nullptr;
        std::lock_guard lock(made);
        if (!writer || writer->process_ != ::getpid()) writer = new Writer;
        return *writer;
    }

    // Starts serving the appender, and the thread when there is none yet;
    // throws std::system_error when it cannot be started.
    void Serve(std::shared_ptr<RollingFileAppender> appender) {
        std::lock_guard lock(lock_);
        if (!started_) {
            try {
                std::thread([this] { Loop(); }).detach();
            } catch (const std::system_error& e) {
                throw std::system_error(e.code(), "cannot start the log writer thread");
            }
            started_ = true;
        }
        served_.push_back(std::move(appender));
    }

    // Any thread: a record arrived (wakes the writer only when it sleeps),
    // or end the gathering wait now.
    void Arrived() {
        if (sleeping_.load()) Wake();
    }
    void Hurry() {
        urgent_ = true;
        Wake();
    }
    bool OnWriterThread() const { return std::this_thread::get_id() == thread_.load(); }

    // Writer thread only: the open files, most recently written first.
    void Opened(RollingFileAppender* appender) {
        openFiles_.push_front(appender);
        appender->openPos_ = openFiles_.begin();
        appender->listed_ = true;
        const std::size_t bound = std::max<std::size_t>(1, maxOpenFiles.load());
        while (openFiles_.size() > bound && MakeRoom(appender)) {
        }
    }
    void Written(RollingFileAppender* appender) {
        if (appender->listed_) openFiles_.splice(openFiles_.begin(), openFiles_, appender->openPos_);
    }
    void Closed(RollingFileAppender* appender) {
        if (!appender->listed_) return;
        openFiles_.erase(appender->openPos_);
        appender->listed_ = false;
    }
    // Closes the least recently written file other than `keep`; false when
    // there is none.
    bool MakeRoom(const RollingFileAppender* keep) {
        if (openFiles_.empty() || openFiles_.back() == keep) return false;
        openFiles_.back()->ParkFile();
        return true;
    }

  private:
    void Wake() {
        { std::lock_guard lock(lock_); }  // the writer is before its test or in its wait
        wake_.notify_all();
    }
    bool AnyWork() const {
        return std::any_of(served_.begin(), served_.end(), [](const auto& a) { return a->HasWork(); });
    }
    void Loop() {
        thread_ = std::this_thread::get_id();
        std::vector<std::shared_ptr<RollingFileAppender>> pass;
        std::unique_lock lock(lock_);
        for (;;) {
            // Sequentially consistent with the producers' numbering: either
            // one sees the writer asleep or the writer sees its number.
            sleeping_ = true;
            wake_.wait(lock, [this] { return AnyWork(); });
            sleeping_ = false;
            wake_.wait_for(lock, kFlushDelay, [this] { return urgent_.load(); });
            urgent_ = false;
            pass = served_;
            lock.unlock();
            for (auto& appender : pass)
                if (appender->HasWork()) appender->Run();
            pass.clear();  // an appender nobody else holds goes here, outside the lock
            lock.lock();
            std::erase_if(served_, [](const auto& a) { return a->finished_; });
        }
    }

    const pid_t process_ = ::getpid();
    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<std::shared_ptr<RollingFileAppender>> served_;  // guarded by lock_
    bool started_ = false;                                      // guarded by lock_
    std::atomic<bool> sleeping_{false};
    std::atomic<bool> urgent_{false};
    std::atomic<std::thread::id> thread_{};
    std::list<RollingFileAppender*> openFiles_;  // writer thread only
};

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
    appender->writer_ = &Writer::Get();
    appender->context_ = &engine::Context::Current();
    appender->finishTask_ = MultiThreadManager::ListSharedTask(appender);
    try {
        appender->writer_->Serve(appender);
    } catch (...) {
        appender->finishTask_();
        throw;
    }
    // After the task list exists, so the exit handler runs while it does.
    Remember(appender);
    return appender;
}

RollingFileAppender::RollingFileAppender(TextEncoding encoding, bool cleanFiles, std::string logRootPath)
    : encoding_(encoding),
      cleanFiles_(cleanFiles),
      logRootPath_(std::move(logRootPath)),
      id_(++nextAppenderId) {
    Init();
}

RollingFileAppender::~RollingFileAppender() {
    CloseFile();
    for (auto& slot : slots_) slot->appenderGone = true;
}

void RollingFileAppender::Init() {
    filePath_ = (fs::path(logRootPath_) / "game.log").string();
    std::error_code ec;
    if (fs::exists(filePath_, ec)) {
        if (cleanFiles_) EmptyOlderLogFiles();
    } else {
        fs::create_directories(logRootPath_, ec);
    }
    // The start truncates the file now; its descriptor waits for a write.
    if (OpenFile(encoding_ == TextEncoding::UTF8)) ParkFile();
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

// A process out of descriptors: the writer's least recently written files
// make room (on the writer thread; at the start there is nothing to close).
int RollingFileAppender::OpenDescriptor(int flags) {
    const bool mayMakeRoom = writer_ && writer_->OnWriterThread();
    for (;;) {
        const int fd = ::open(filePath_.c_str(), flags | O_CLOEXEC, 0644);
        if (fd >= 0 || (errno != EMFILE && errno != ENFILE) || !mayMakeRoom || !writer_->MakeRoom(this))
            return fd;
    }
}

bool RollingFileAppender::OpenFile(bool withBom) {
    // Create mode: an existing file is truncated.
    fd_ = OpenDescriptor(O_WRONLY | O_CREAT | O_TRUNC);
    fileLength_ = 0;
    parked_ = false;
    if (fd_ < 0) {
        engine::Debug::LogWarning("RollingFileAppender cannot open " + filePath_ + ": " +
                                  std::strerror(errno));
        fileOpen_ = false;
        return false;
    }
    if (withBom && WriteAll(fd_, kUtf8Bom, 3) == 3) fileLength_ = 3;
    fileOpen_ = true;
    descriptorHeld_ = true;
    if (writer_ && writer_->OnWriterThread()) writer_->Opened(this);
    return true;
}

void RollingFileAppender::CloseFile() {
    if (fd_ >= 0) ::close(fd_);
    if (writer_ && writer_->OnWriterThread()) writer_->Closed(this);
    fd_ = -1;
    parked_ = false;
    fileOpen_ = false;
    descriptorHeld_ = false;
}

void RollingFileAppender::ParkFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    if (writer_ && writer_->OnWriterThread()) writer_->Closed(this);
    fd_ = -1;
    parked_ = true;
    descriptorHeld_ = false;
}

// Append mode: what is in the file stays; fileLength_ still counts it.
bool RollingFileAppender::ReopenFile() {
    fd_ = OpenDescriptor(O_WRONLY | O_CREAT | O_APPEND);
    if (fd_ < 0) {
        // Once per failure episode, like the failure line; the next pass tries again.
        if (!failing_)
            engine::Debug::LogWarning("RollingFileAppender cannot open " + filePath_ + ": " +
                                      std::strerror(errno));
        return false;
    }
    parked_ = false;
    descriptorHeld_ = true;
    if (writer_->OnWriterThread()) writer_->Opened(this);
    return true;
}

void RollingFileAppender::HandleTriggerEvent() {
    if (fileLength_ < maxFileSize.load()) return;
    CloseFile();
    OpenFile(false);
}

thread_local RollingFileAppender::ThreadSlots RollingFileAppender::t_slots;

RollingFileAppender::ThreadSlots::~ThreadSlots() {
    for (auto& entry : list) entry.second->threadGone = true;
}

RollingFileAppender::Slot& RollingFileAppender::SlotOfThisThread() {
    auto& mine = t_slots.list;
    for (auto& [id, slot] : mine)
        if (id == id_) return *slot;
    std::erase_if(mine, [](const auto& entry) { return entry.second->appenderGone.load(); });
    auto slot = std::make_shared<Slot>();
    {
        std::lock_guard lock(slotsLock_);
        slots_.push_back(slot);
    }
    mine.emplace_back(id_, slot);
    return *slot;
}

void RollingFileAppender::Log(LogData logData) {
    if (stopFlag_.load()) return;  // the writer is gone or leaving
    const bool fatal = logData.Tag == "FATAL";
    Slot& slot = SlotOfThisThread();
    std::uint64_t number;
    {
        std::lock_guard lock(slot.lock);  // the writer takes it once per pass
        number = nextNumber_.fetch_add(1);
        slot.records.emplace_back(number, std::move(logData));
    }
    // Sequentially consistent with the writer's sleeping_ store: either it
    // sees the number or this sees it asleep.
    if (fatal || number - taken_.load() == kBatchRecords)
        writer_->Hurry();
    else
        writer_->Arrived();
    if (fatal && !writer_->OnWriterThread()) WaitUntilIdle(kFatalWait);
}

void RollingFileAppender::TakeRecords(bool all) {
    std::vector<std::shared_ptr<Slot>> slots;
    {
        std::lock_guard lock(slotsLock_);
        slots = slots_;
    }
    drained_.resize(slots.size() + 1);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        std::lock_guard lock(slots[i]->lock);
        drained_[i].swap(slots[i]->records);  // the slot gets the empty, already grown one back
    }
    drained_.back().swap(held_);
    // Merge by number: each buffer is in order already, and there are few.
    std::vector<std::size_t> at(drained_.size(), 0);
    std::uint64_t next = taken_.load();
    for (;;) {
        std::size_t best = drained_.size();
        for (std::size_t i = 0; i < drained_.size(); ++i)
            if (at[i] < drained_[i].size() &&
                (best == drained_.size() || drained_[i][at[i]].first < drained_[best][at[best]].first))
                best = i;
        if (best == drained_.size()) break;
        auto& [number, record] = drained_[best][at[best]];
        // A number still missing: its producer is between numbering and appending.
        if (number != next && !all) break;
        writeList_.push_back(std::move(record));
        next = number + 1;
        ++at[best];
    }
    for (std::size_t i = 0; i < drained_.size(); ++i) {
        for (std::size_t k = at[i]; k < drained_[i].size(); ++k) held_.push_back(std::move(drained_[i][k]));
        drained_[i].clear();
    }
    std::sort(held_.begin(), held_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    taken_ = next;
    // Slots of threads that ended are dropped once empty.
    std::lock_guard lock(slotsLock_);
    std::erase_if(slots_, [](const std::shared_ptr<Slot>& slot) {
        std::lock_guard slotLock(slot->lock);
        return slot->threadGone.load() && slot->records.empty();
    });
}

bool RollingFileAppender::WriteBatch(std::size_t& done) {
    if (lineBuffer_.empty()) return true;
    const std::size_t written = WriteAll(fd_, lineBuffer_.data(), lineBuffer_.size());
    const auto whole = static_cast<std::size_t>(
        std::upper_bound(recordEnds_.begin(), recordEnds_.end(), written) - recordEnds_.begin());
    const std::size_t kept = whole > 0 ? recordEnds_[whole - 1] : 0;
    if (kept < written) {
        // A disk that fills inside a record leaves part of it: take it back,
        // so the retry writes the record whole, not after a torn line.
        const auto end = static_cast<off_t>(fileLength_ + static_cast<std::int64_t>(kept));
        if (::lseek(fd_, end, SEEK_SET) >= 0) (void)::ftruncate(fd_, end);
    }
    fileLength_ += static_cast<std::int64_t>(kept);
    done += whole;
    const bool ok = written == lineBuffer_.size();
    lineBuffer_.clear();
    recordEnds_.clear();
    return ok;
}

bool RollingFileAppender::WritePass() {
    std::size_t done = 0;  // records in the file; those behind it up to `next` are batched
    bool ok = true;
    lineBuffer_.clear();
    recordEnds_.clear();
    if (!writeList_.empty()) {
        if (fd_ < 0 && parked_) ok = ReopenFile();
        if (fd_ >= 0 && writer_->OnWriterThread()) writer_->Written(this);
    }
    for (std::size_t next = 0; ok && next < writeList_.size(); ++next) {
        // The size limit counts the batched bytes as written.
        if (fd_ >= 0 && fileLength_ + static_cast<std::int64_t>(lineBuffer_.size()) >= maxFileSize.load()) {
            ok = WriteBatch(done);
            if (ok) HandleTriggerEvent();
        }
        if (fd_ < 0) ok = false;
        if (!ok) break;
        AppendRecord(lineBuffer_, t_writerClock, std::chrono::system_clock::now(), writeList_[next]);
        recordEnds_.push_back(lineBuffer_.size());
        if (lineBuffer_.size() >= kBatchBytes) ok = WriteBatch(done);
    }
    if (ok) ok = WriteBatch(done);
    lineBuffer_.clear();
    recordEnds_.clear();
    writeList_.erase(writeList_.begin(), writeList_.begin() + static_cast<std::ptrdiff_t>(done));
    return ok;
}

void RollingFileAppender::TrimBacklog() {
    const std::size_t bound = maxBacklog.load();
    if (writeList_.size() <= bound) return;
    std::size_t excess = writeList_.size() - bound;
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
    // The console lines and the task list are the client's.
    engine::Context::Scope in(*context_);
    bool stopping;
    {
        std::lock_guard lock(lockObj_);
        stopping = stopFlag_.load();  // records handed in before Close are still written
        writerBusy_ = true;
    }
    TakeRecords(stopping);
    NoteOutcome(WritePass());
    if (!stopping) {
        std::lock_guard lock(lockObj_);
        writerBusy_ = false;
        idle_.notify_all();
        return;
    }
    CloseFile();
    lostInEpisode_ += writeList_.size();
    lostTotal_ += writeList_.size();
    writeList_.clear();
    if (lostInEpisode_ > 0) engine::Debug::Log(CLOSED_LOSING_LINE + std::to_string(lostInEpisode_));
    finished_ = true;
    {
        std::lock_guard lock(lockObj_);
        writerBusy_ = false;
        writerDone_ = true;
        idle_.notify_all();
    }
    // Last: the client's context may end as soon as its task has.
    finishTask_();
}

void RollingFileAppender::Close() {
    stopFlag_ = true;
    writer_->Hurry();
}

bool RollingFileAppender::WaitUntilIdle(std::chrono::milliseconds timeout) {
    writer_->Hurry();  // no gathering for a caller that waits
    std::unique_lock lock(lockObj_);
    // After Close, idle means the writer has ended and closed the file.
    return idle_.wait_for(lock, timeout, [this] {
        return writerDone_ || (!stopFlag_.load() && nextNumber_.load() == taken_.load() && !writerBusy_);
    });
}

}  // namespace ZebFramework
