// Times commands side by side: each round runs every command once, in an
// order that rotates from round to round, so that a shared, noisy machine
// slows them all alike.  Prints, a command a line: its name, the median and
// the minimum wall time in milliseconds, and its peak resident memory in KB.
//
//   runtime ROUNDS [-remove FILE]... NAME COMMAND... [, NAME COMMAND...]...
//
// Each -remove FILE is deleted before every run, outside the timing, so that
// every run writes its output afresh.  The peak memory is read from the process itself as it exits (VmHWM, under
// ptrace, in one extra run that is not timed): the rusage of a spawned child
// also counts what its parent had before the exec.
//
// An argument ">FILE" sends that command's standard output to FILE (created
// anew for each run); standard output goes to /dev/null otherwise.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

extern char **environ;

struct Command {
    std::string name;
    std::vector<std::string> args;
    std::string out = "/dev/null";
    std::vector<double> wall_ms;
    long max_rss_kb = 0;
};

static double Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static std::vector<std::string> removed;

static bool RunOnce(Command &c)
{
    for (const std::string &f : removed) unlink(f.c_str());
    std::vector<char *> argv;
    for (std::string &a : c.args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    double start = Now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) return false;
    int status;
    if (waitpid(pid, &status, 0) != pid) return false;
    c.wall_ms.push_back(Now() - start);
    posix_spawn_file_actions_destroy(&files);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "runtime: %s exited with status %d\n", c.name.c_str(), WEXITSTATUS(status));
        return false;
    }
    return true;
}

// Runs the command once, stopped at its exit to read its peak resident memory.
static long PeakKb(Command &c)
{
    for (const std::string &f : removed) unlink(f.c_str());
    std::vector<char *> argv;
    for (std::string &a : c.args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open("/dev/null", O_WRONLY);
        dup2(out, 1);
        dup2(err, 2);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    long peak = -1;
    int status;
    waitpid(pid, &status, 0);   // stopped at the exec
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, (void *)(long)PTRACE_O_TRACEEXIT);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            char path[64];
            snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
            FILE *f = fopen(path, "r");
            char line[256];
            while (f && fgets(line, sizeof line, f))
                if (strncmp(line, "VmHWM:", 6) == 0) peak = atol(line + 6);
            if (f) fclose(f);
        }
        int sig = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
        ptrace(PTRACE_CONT, pid, nullptr, (void *)(long)sig);
    }
    return peak;
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: runtime ROUNDS [-remove FILE]... NAME COMMAND... [, NAME COMMAND...]...\n");
        return 2;
    }
    int rounds = atoi(argv[1]);
    std::vector<Command> commands(1);
    int first = 2;
    while (first + 1 < argc && strcmp(argv[first], "-remove") == 0) {
        removed.push_back(argv[first + 1]);
        first += 2;
    }
    for (int i = first; i < argc; i++) {
        std::string a = argv[i];
        if (a == ",") {
            commands.emplace_back();
        } else if (commands.back().name.empty()) {
            commands.back().name = a;
        } else if (a.size() > 1 && a[0] == '>') {
            commands.back().out = a.substr(1);
        } else {
            commands.back().args.push_back(a);
        }
    }
    for (Command &c : commands) c.max_rss_kb = PeakKb(c);
    for (int r = 0; r < rounds; r++)
        for (size_t k = 0; k < commands.size(); k++)
            if (!RunOnce(commands[(k + r) % commands.size()])) return 1;
    for (Command &c : commands) {
        std::vector<double> w = c.wall_ms;
        std::sort(w.begin(), w.end());
        double median = w.size() % 2 ? w[w.size() / 2] : (w[w.size() / 2 - 1] + w[w.size() / 2]) / 2;
        printf("%s\t%.3f\t%.3f\t%ld\n", c.name.c_str(), median, w.front(), c.max_rss_kb);
    }
    return 0;
}
