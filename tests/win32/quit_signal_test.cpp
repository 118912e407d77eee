// SIGINT and SIGTERM: the first asks the message loop to close the windows; a
// second one that comes while the first still waits (the program is stuck
// outside its loop) ends the process at once. Each case runs in a child.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <win32_host.h>

namespace {

struct Case {
    const char* name;
    int sig;
    bool childPumps;      // the child runs its message loop (it is not stuck)
    bool endsOnSecond;    // the second signal ends it
};

// The child starts the window system (which installs the handlers), says so
// through the pipe, then either pumps events for ever or hangs without them.
[[noreturn]] void RunChild(int readyFd, bool pumps) {
    host::PumpEvents();
    char ready = 'r';
    if (write(readyFd, &ready, 1) != 1) _exit(3);
    for (;;) {
        if (pumps) host::PumpEvents();
        usleep(1000);
    }
}

// waitpid with a limit of about `ms` milliseconds; 0 while the child runs.
pid_t WaitFor(pid_t pid, int* status, int ms) {
    for (int waited = 0; waited < ms; waited += 5) {
        pid_t done = waitpid(pid, status, WNOHANG);
        if (done != 0) return done;
        usleep(5000);
    }
    return 0;
}

TEST(QuitSignals, ASecondSignalEndsAProgramStuckOutsideItsLoop) {
    const Case cases[] = {
        {"SIGTERM, stuck", SIGTERM, false, true},
        {"SIGINT, stuck", SIGINT, false, true},
        {"SIGTERM, pumping", SIGTERM, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            RunChild(fds[1], c.childPumps);
        }
        close(fds[1]);
        char ready = 0;
        ASSERT_EQ(1, read(fds[0], &ready, 1));
        close(fds[0]);

        int status = 0;
        ASSERT_EQ(0, kill(pid, c.sig));
        EXPECT_EQ(0, WaitFor(pid, &status, 200)) << "the first signal only asks to close";
        ASSERT_EQ(0, kill(pid, c.sig));
        pid_t done = WaitFor(pid, &status, c.endsOnSecond ? 5000 : 200);
        if (c.endsOnSecond) {
            ASSERT_EQ(pid, done) << "the second signal did not end the stuck program";
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(c.sig, WTERMSIG(status));
        } else {
            EXPECT_EQ(0, done) << "a program in its loop took the first request; the second is a new one";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
}

}  // namespace
