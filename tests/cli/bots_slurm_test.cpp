// zeb bots --slurm on a local single-node Slurm (munged, slurmctld and
// slurmd of this machine, with a generated key and configuration in a
// temporary folder): a two-task array of bots against a local zeb-server,
// merged into one report. Skipped, saying why, where Slurm cannot run.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/Await.h"
#include "support/ServerProcess.h"
#include "support/ShellCommand.h"
#include "support/StaticServers.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Outcome = zebtest::CommandResult;
using zebtest::RunShell;

// Runs the bots command through a private Slurm on this machine and checks the merged report.
// LocalSlurm writes a key and a configuration into its folder, then starts munged, slurmctld and
// slurmd in that order; if a step fails it returns the reason, which the test turns into a skip.
// The daemons go into the background, so their process ids are read from pid files, and Stop uses
// them to wait for each to end. SLURM_CONF in this process's environment leads the Slurm commands
// started from here to this cluster.
pid_t PidIn(const fs::path& file) {
    std::ifstream in(file);
    // Stays 0 when the file is missing or holds no number, which the callers take as nothing to
    // wait for.
    pid_t pid = 0;
    in >> pid;
    return pid;
}

// munged, slurmctld and slurmd in one folder, on free ports, as this user.
class LocalSlurm {
  public:
    explicit LocalSlurm(fs::path dir) : dir_(std::move(dir)) {}
    // Also covers a test that an ASSERT ends early; after an explicit Stop it does nothing.
    ~LocalSlurm() { Stop(); }

    // Empty when Slurm runs; else why it does not.
    std::string Start() {
        // Looks on the PATH and in /usr/sbin, as Path does, before anything is created or started.
        for (const char* tool : {"munged", "slurmctld", "slurmd", "sbatch", "sinfo", "scontrol"})
            if (RunShell(std::string("command -v ") + tool + " || test -x /usr/sbin/" + tool).code != 0)
                return std::string(tool) + " is not installed";
        fs::create_directories(dir_ / "state");
        fs::create_directories(dir_ / "spool");
        ::chmod(dir_.c_str(), 0700);
        {
            // The inner block closes the stream, so the whole key is on disk before munged reads
            // it.
            std::ofstream key(dir_ / "munge.key", std::ios::binary);
            std::random_device random;
            for (int i = 0; i < 1024; ++i) key.put(static_cast<char>(random()));
        }
        ::chmod((dir_ / "munge.key").c_str(), 0600);
        socket_ = (dir_ / "munge.sock").string();
        // Socket, key, log, pid and seed all lie in the test's folder, apart from a munged the
        // machine may already run.
        Outcome munge =
            RunShell(Path("munged") + " -f -S " + socket_ + " --key-file=" + (dir_ / "munge.key").string() +
                     " --log-file=" + (dir_ / "munged.log").string() + " --pid-file=" +
                     (dir_ / "munged.pid").string() + " --seed-file=" + (dir_ / "munged.seed").string());
        if (munge.code != 0) return "munged does not start: " + munge.out;
        // Set as soon as the first daemon runs, so that Stop also cleans up when a later step
        // fails.
        started_ = true;
        // Zero-filled and passed with one byte less, so the name is terminated even if it was cut.
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        // Keeps the part before the first dot: "node7.lab" gives "node7". Without a dot, find
        // returns npos and the whole name stays.
        std::string node = std::string(host).substr(0, std::string(host).find('.'));
        const passwd* user = ::getpwuid(::geteuid());
        std::string name = user ? user->pw_name : "root";
        std::ofstream conf(dir_ / "slurm.conf");
        conf << "ClusterName=zebtest\nSlurmctldHost=" << node
             << "(127.0.0.1)\nSlurmctldPort=" << zeb::test::FreeLocalPort()
             << "\nSlurmdPort=" << zeb::test::FreeLocalPort()
             << "\nAuthType=auth/munge\nCredType=cred/munge\nAuthInfo=socket=" << socket_
             << "\nSlurmUser=" << name << "\nSlurmdUser=" << name
             << "\nStateSaveLocation=" << (dir_ / "state").string()
             << "\nSlurmdSpoolDir=" << (dir_ / "spool").string()
             << "\nSlurmctldPidFile=" << (dir_ / "slurmctld.pid").string()
             << "\nSlurmdPidFile=" << (dir_ / "slurmd.pid").string()
             << "\nSlurmctldLogFile=" << (dir_ / "slurmctld.log").string()
             << "\nSlurmdLogFile=" << (dir_ / "slurmd.log").string()
             << "\nProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\nSchedulerType=sched/builtin\n"
                "SelectType=select/"
                "cons_tres\nSelectTypeParameters=CR_Core\nReturnToService=2\nMpiDefault=none\n"
                "JobAcctGatherType=jobacct_gather/none\nAccountingStorageType=accounting_storage/none\n"
             << "NodeName=" << node << " NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN\n"
             << "PartitionName=zeb Nodes=" << node << " Default=YES MaxTime=INFINITE State=UP\n";
        // The stream lives until Start returns, so it is closed by hand; slurmctld must find the
        // complete file.
        conf.close();
        ::setenv("SLURM_CONF", (dir_ / "slurm.conf").c_str(), 1);
        // With -c the controller starts without recovering saved state.
        if (Outcome c = RunShell(Path("slurmctld") + " -c"); c.code != 0)
            return "slurmctld does not start: " + c.out;
        // The name given with -N must match the NodeName line in the configuration.
        if (Outcome d = RunShell(Path("slurmd") + " -N " + node); d.code != 0)
            return "slurmd does not start: " + d.out;
        // The daemons return before the node has registered, hence the wait. The output ends in a
        // newline, so its beginning is compared.
        bool idle = zeb::test::Await([] { return RunShell("sinfo -h -o %t").out.find("idle") == 0; }, 60s);
        if (!idle)
            return "the node never became idle: " +
                   RunShell("sinfo; tail -5 " + (dir_ / "slurmd.log").string()).out;
        return "";
    }

    // The Slurm daemons go first and munged last, because they and scontrol authenticate through
    // it.
    void Stop() {
        if (!started_) return;
        started_ = false;
        RunShell("scontrol shutdown");
        for (const char* daemon : {"slurmctld.pid", "slurmd.pid"}) {
            pid_t pid = PidIn(dir_ / daemon);
            // For kill, 0 or a negative number would mean a process group.
            if (pid <= 0) continue;
            // Signal 0 only asks whether the process exists; a failure means it has ended. After
            // 30 seconds it is killed.
            if (!zeb::test::Await([pid] { return ::kill(pid, 0) != 0; }, 30s)) ::kill(pid, SIGKILL);
        }
        // Read before the stop request, since the pid file may be gone afterwards.
        pid_t munged = PidIn(dir_ / "munged.pid");
        RunShell(Path("munged") + " -s -S " + socket_);
        if (munged > 0 && !zeb::test::Await([munged] { return ::kill(munged, 0) != 0; }, 10s))
            ::kill(munged, SIGKILL);
        ::unsetenv("SLURM_CONF");
    }

  private:
    static std::string Path(const std::string& tool) {
        return fs::exists("/usr/sbin/" + tool) ? "/usr/sbin/" + tool : tool;
    }
    fs::path dir_;
    std::string socket_;
    bool started_ = false;
};

TEST(BotsSlurmTest, ATwoTaskArrayRunsTheShardsAndMergesThem) {
    fs::path dir = fs::temp_directory_path() / ("zeb-slurm-" + std::to_string(::getpid()));
    // An earlier process with the same id may have left a folder behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
    LocalSlurm slurm(dir / "slurm");
    fs::create_directories(dir / "slurm");
    if (std::string why = slurm.Start(); !why.empty()) {
        // The daemons must end before their folder goes, and GTEST_SKIP leaves the test, so both
        // steps come first.
        slurm.Stop();
        fs::remove_all(dir);
        GTEST_SKIP() << "no local Slurm here: " << why;
    }
    // Port 0 asks for any free port; WaitReady then tells which one it became.
    zeb::test::ServerProcess server(ZEB_SERVER_PATH, {"--tcp", "0", "--kcp", "0"});
    int tcp = server.WaitReady("tcp"), kcp = server.WaitReady("kcp");
    ASSERT_GT(tcp, 0);
    ASSERT_GT(kcp, 0);
    Outcome run =
        RunShell(std::string(ZEB_CLI_PATH) + " bots 4 --frames 25 --server 127.0.0.1:" + std::to_string(tcp) +
                 " --kcp 127.0.0.1:" + std::to_string(kcp) + " --data-dir " + (dir / "data").string() +
                 " --slurm 2 --report " + (dir / "report.json").string());
    EXPECT_EQ(run.code, 0) << run.out;
    // The summary comes from the merge step, which shows that the shards were joined.
    EXPECT_NE(run.out.find("zeb bots merge: 4 clients"), std::string::npos) << run.out;
    std::ifstream in(dir / "report.json");
    ASSERT_TRUE(in) << run.out;
    auto r = nlohmann::json::parse(in);
    EXPECT_EQ(r["clients"], 4);
    EXPECT_EQ(r["merged"]["shards"], nlohmann::json::array({0, 1}));
    EXPECT_EQ(r["errors"], 0);
    EXPECT_EQ(r["replies"], r["requests"]);
    for (int i : {0, 1})
        EXPECT_TRUE(fs::exists(dir / "report-shards" / ("shard-" + std::to_string(i) + ".json")));
    // Called before the folder is removed: the destructor would come too late to find the pid
    // files.
    slurm.Stop();
    fs::remove_all(dir);
}

}  // namespace
