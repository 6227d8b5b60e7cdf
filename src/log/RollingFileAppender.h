#pragma once
// The log file writer: producers on any thread hand records to Log(), and
// the writer writes them in arrival order to "<persistent data>/Log/game.log".
// Each appender is a background task listed by its client's
// MultiThreadManager, but one writer thread per process serves every
// appender (each client's file): a process of many clients has one, not
// one per client.
//
// Each producer thread appends to a buffer of its own (its lock is shared
// with the writer alone), numbering its records from one counter; the writer
// takes every buffer at once, merges them in number order, formats them into
// one buffer and writes it with one write call (per 64 KiB). It wakes on the first record of a batch and then
// waits a short timer (kFlushDelay) to gather more; a FATAL record or a full batch wakes it at once, and the
// producer of a FATAL record waits until it is in the file. Appenders still open when the process exits are
// closed and drained then.
//
// Line format, one line per record, then the record's track unchanged:
//   "yyyy-MM-dd hh:mm:ss,fff#TAG#[HH:mm:ss.fff]message"
// (time of writing on the 12-hour clock, no AM/PM marker). Every process
// start truncates the file; a UTF-8 file begins with the byte-order mark.
// Once the file reaches maxFileSize it is started anew (HandleTriggerEvent).
//
// The writer keeps at most maxOpenFiles of its files open: the least recently
// written is closed first and reopened in append mode by its next write, so
// a process of many mostly quiet clients holds few descriptors. A file is
// closed after its start (truncation and byte-order mark) until it is written.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/AsyncTask.h"
#include "log/ILogAppender.h"

namespace engine {
class Context;
}

namespace ZebFramework {

enum class TextEncoding { UTF8, UTF8WithoutBOM };

class RollingFileAppender : public AsyncTask, public ILogAppender {
  public:
    static constexpr const char* TIME_FORMATER = "yyyy-MM-dd hh:mm:ss,fff";
    static constexpr const char* FAILURE_LINE = "RollingFileAppender be close";
    // Records kept for a retry while the file cannot be written (maxBacklog's
    // default); the oldest go first.
    static constexpr std::size_t kMaxBacklog = 10000;
    // FAILURE_LINE is printed once when writing starts failing; these follow
    // when it works again, and at the close of a writer that lost records.
    static constexpr const char* RECOVERED_LINE = "RollingFileAppender writes again, records lost: ";
    static constexpr const char* CLOSED_LOSING_LINE = "RollingFileAppender closed, records lost: ";
    // How long a record may wait for others to share its write.
    static constexpr std::chrono::milliseconds kFlushDelay{2};
    // Records waiting that wake the writer before its timer.
    static constexpr std::size_t kBatchRecords = 512;

    // Opens the file and starts the writer task. The root defaults to the
    // persistent data folder + "/Log".
    static std::shared_ptr<RollingFileAppender> Create();
    static std::shared_ptr<RollingFileAppender> Create(TextEncoding encoding, bool cleanFiles);
    static std::shared_ptr<RollingFileAppender> Create(TextEncoding encoding, bool cleanFiles,
                                                       std::string logRootPath);
    ~RollingFileAppender() override;

    // Any thread; takes no lock unless it wakes the writer. A FATAL record
    // returns once it is written (or after a second).
    void Log(LogData logData) override;
    // One writer pass over this appender's records, on the process's writer
    // thread; the pass after Close also closes the file and ends the task.
    void Run() override;
    // Stops the writer: it writes what was handed in before, closes the file
    // and ends. Records handed in afterwards are dropped.
    void Close() override;

    // Starts the file anew once it has reached maxFileSize: truncated, UTF-8
    // without a byte-order mark. Called by the writer before each record.
    void HandleTriggerEvent();

    // Waits until every record handed in so far has been written, or after
    // Close until the writer has ended; false on time-out. For hosts that must not lose the
    // tail of the log (before a deliberate exit) and for tests.
    bool WaitUntilIdle(std::chrono::milliseconds timeout);

    const std::string& logRootPath() const { return logRootPath_; }
    const std::string& filePath() const { return filePath_; }
    // The file is in use: open, or closed to spare a descriptor until the
    // next write reopens it. False once it could not be opened, or after Close.
    bool IsFileOpen() const { return fileOpen_.load(); }
    // Whether the writer holds the file's descriptor now.
    bool HoldsDescriptor() const { return descriptorHeld_.load(); }
    // Records that never reached the file (trimmed from the backlog, or
    // still unwritten at the close), since the writer started.
    std::uint64_t LostRecords() const { return lostTotal_.load(); }

    std::atomic<std::int64_t> maxFileSize{10485760};
    std::atomic<std::size_t> maxBacklog{kMaxBacklog};

    // Files the process's writer keeps open at once (at least one).
    static constexpr std::size_t kMaxOpenFiles = 256;
    static inline std::atomic<std::size_t> maxOpenFiles{kMaxOpenFiles};

    // "yyyy-MM-dd hh:mm:ss,fff" of a moment in local time.
    static std::string FormatTime(std::chrono::system_clock::time_point time);
    // The file text of one record: its line, then its track as further lines.
    static std::string FormatRecord(std::chrono::system_clock::time_point time, const LogData& record);

  private:
    // The process's writer thread and the appenders it serves.
    class Writer;
    // One producer thread's records with their numbers, in order.
    struct Slot {
        std::mutex lock;
        std::vector<std::pair<std::uint64_t, LogData>> records;
        std::atomic<bool> threadGone{false};
        std::atomic<bool> appenderGone{false};
    };
    using Numbered = std::vector<std::pair<std::uint64_t, LogData>>;
    // A thread's slots, by appender id; marked at the thread's end.
    struct ThreadSlots {
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Slot>>> list;
        ~ThreadSlots();
    };
    static thread_local ThreadSlots t_slots;
    Slot& SlotOfThisThread();

    RollingFileAppender(TextEncoding encoding, bool cleanFiles, std::string logRootPath);
    // Moves the records handed in, in number order up to the first still
    // missing (all of them when `all`), behind writeList_.
    void TakeRecords(bool all);
    // Writes lineBuffer_; `done` counts the records wholly written.
    bool WriteBatch(std::size_t& done);
    void Init();
    void EmptyOlderLogFiles() const;
    // Create mode: truncates. On the writer thread it counts against
    // maxOpenFiles, and closes others when the process is out of descriptors.
    bool OpenFile(bool withBom);
    void CloseFile();
    // Gives the descriptor back; the file stays ours and ReopenFile (append
    // mode) takes it up again.
    void ParkFile();
    bool ReopenFile();
    int OpenDescriptor(int flags);
    // Writes writeList_ in order, dropping each record once it is written.
    // False when the file failed; the rest stays for the next pass.
    bool WritePass();
    void TrimBacklog();
    // After each pass: one report per failure episode, and the count lost.
    void NoteOutcome(bool ok);
    // Writer thread: whether a pass has something to do.
    bool HasWork() const { return !finished_ && (nextNumber_.load() != taken_.load() || stopFlag_.load()); }

    TextEncoding encoding_;
    bool cleanFiles_;
    std::string logRootPath_;
    std::string filePath_;

    // Writer thread only (and the destructor, after the writer is gone).
    int fd_ = -1;
    bool parked_ = false;  // fd_ closed to spare a descriptor, not for a failure
    std::list<RollingFileAppender*>::iterator openPos_;  // in the writer's list while fd_ is open
    bool listed_ = false;
    std::atomic<bool> descriptorHeld_{false};
    std::int64_t fileLength_ = 0;
    std::vector<LogData> writeList_;
    std::string lineBuffer_;
    std::vector<std::size_t> recordEnds_;  // where each batched record ends in lineBuffer_
    std::atomic<bool> fileOpen_{false};
    bool failing_ = false;  // the last pass failed
    std::uint64_t lostInEpisode_ = 0;
    std::atomic<std::uint64_t> lostTotal_{0};

    const std::uint64_t id_;  // names the appender in the threads' slot lists
    std::mutex slotsLock_;
    std::vector<std::shared_ptr<Slot>> slots_;
    std::atomic<std::uint64_t> nextNumber_{0};
    std::atomic<std::uint64_t> taken_{0};  // records below this number are the writer's
    // Writer only: the buffers taken, and records behind a missing number.
    std::vector<Numbered> drained_;
    Numbered held_;
    std::atomic<bool> stopFlag_{false};
    Writer* writer_ = nullptr;            // set at Create, before any record
    engine::Context* context_ = nullptr;  // the client's: console lines and the task list are its
    std::function<void()> finishTask_;    // takes the task off its client's list
    bool finished_ = false;               // writer only: the last pass is done

    // Guarded by lockObj_.
    std::mutex lockObj_;
    std::condition_variable idle_;  // WaitUntilIdle waits here for the end of a pass
    bool writerBusy_ = false;
    bool writerDone_ = false;
};

}  // namespace ZebFramework
