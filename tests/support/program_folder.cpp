/*
 * Runs the program under test as a child process in a temporary folder and gives back its exit
 * status, signal and captured text. SetUp makes one folder for the run and one for its captures,
 * so Listing sees only the run's own files. Start forks and execs, Wait reaps the child and
 * collects the captures, and Zem does both. The captures have fixed names, so runs that overlap
 * would share them.
 */
#include "support/program_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int CountLines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

void ProgramFolder::SetUp() {
  char folder[] = "/tmp/zem_cli_XXXXXX";
  char captures[] = "/tmp/zem_cli_out_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  ASSERT_NE(mkdtemp(captures), nullptr);
  folder_ = folder;
  captures_ = captures;
  // mkdtemp lets only the owner in; "nobody" must be able to enter both folders, but not create
  // files in the run's.
  chmod(folder, 0755);
  chmod(captures, 0777);
}

void ProgramFolder::TearDown() {
  chmod(folder_.c_str(), 0755);
  std::system(("rm -rf '" + folder_ + "' '" + captures_ + "'").c_str());
}

pid_t ProgramFolder::Start(const std::vector<std::string>& args, const RunLimits& limits) {
  // Another user may not reach the build tree (a checkout under /root, say):
  // it runs a copy of the program from the open captures folder.
  std::string program = ZEM_ROT_PATH;
  const bool otherUser = limits.asOtherUser && geteuid() == 0;
  if (otherUser) {
    program = captures_ + "/zem_rot";
    std::filesystem::copy_file(ZEM_ROT_PATH, program, std::filesystem::copy_options::overwrite_existing);
    chmod(program.c_str(), 0755);
  }
  // From here on only the child runs; a setup step that fails leaves with its own code from 94 to
  // 99, which Wait reports as the status.
  const pid_t child = fork();
  if (child != 0) return child;
  if (chdir(folder_.c_str()) != 0) _exit(99);
  const std::string out = limits.standardOutput.empty() ? captures_ + "/out" : limits.standardOutput;
  dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 1);
  dup2(open((captures_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
  if (!limits.pipedInput.empty()) {
    int ends[2];
    if (pipe(ends) != 0) _exit(95);
    // A pipe holds a limited amount, so writing it all before execv could block for good.
    if (fork() == 0) {  // the writing end, in a process of its own
      close(ends[0]);
      const std::string& bytes = limits.pipedInput;
      for (std::size_t put = 0; put < bytes.size();) {
        const ssize_t wrote = write(ends[1], bytes.data() + put, bytes.size() - put);
        if (wrote <= 0) _exit(1);
        put += std::size_t(wrote);
      }
      _exit(0);
    }
    dup2(ends[0], 0);
    close(ends[0]);
    // While this copy of the writing end stayed open, the program would never see end of input.
    close(ends[1]);
  }
  if (limits.closedPipeOutput) {
    int ends[2];
    if (pipe(ends) != 0) _exit(96);
    dup2(ends[1], 1);
    close(ends[0]);
    close(ends[1]);
  }
  if (limits.stalledPipeOutput) {
    int ends[2];
    if (pipe(ends) != 0) _exit(94);
    if (fork() == 0) {  // the reader that never reads, gone with the run
      // The signal comes when the parent ends, and execv keeps that parent the same process.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(ends[1]);
      for (;;) pause();
    }
    dup2(ends[1], 1);
    close(ends[0]);
    close(ends[1]);
  }
  // Limits are set after the helpers are forked, so they do not inherit them.
  if (limits.fileSizeLimit >= 0) {
    const rlimit limit{rlim_t(limits.fileSizeLimit), rlim_t(limits.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (limits.memoryLimit >= 0) {
    const rlimit limit{rlim_t(limits.memoryLimit), rlim_t(limits.memoryLimit)};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (limits.umask >= 0) umask(mode_t(limits.umask));
  for (int signal : limits.ignoredSignals) std::signal(signal, SIG_IGN);
  for (const auto& [name, value] : limits.environment) setenv(name.c_str(), value.c_str(), 1);
  if (otherUser) {
    const passwd* nobody = getpwnam("nobody");
    // The group goes first: after setuid the process may no longer change it.
    if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(97);
  }
  // A pending alarm survives execv.
  alarm(60);  // a hang ends as SIGALRM
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(98);
}

pid_t ProgramFolder::StartAsNobody(void (*body)(const std::string&), const std::string& argument) {
  const pid_t child = fork();
  if (child != 0) return child;
  const passwd* nobody = getpwnam("nobody");
  if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(97);
  body(argument);
  _exit(0);
}

Outcome ProgramFolder::Wait(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  // Exit code 2 gives status 2 and signal 0; a run ended by SIGALRM gives status -1 and that
  // signal.
  Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0,
              ReadFile(captures_ + "/out"), ReadFile(captures_ + "/err")};
  // Removed so that a later run sent elsewhere does not show this run's text.
  unlink((captures_ + "/out").c_str());
  unlink((captures_ + "/err").c_str());
  return run;
}

Outcome ProgramFolder::Zem(const std::vector<std::string>& args, const RunLimits& limits) {
  return Wait(Start(args, limits));
}

std::vector<std::string> ProgramFolder::Listing() const {
  std::vector<std::string> names;
  DIR* dir = opendir(folder_.c_str());
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool ProgramFolder::HasOutput() const { return access(Path("rotated.tif").c_str(), F_OK) == 0; }

void ProgramFolder::Save(FIBITMAP* image, FREE_IMAGE_FORMAT fif, const std::string& name) {
  // A failed assertion returns from Save only; the calling test goes on.
  ASSERT_TRUE(FreeImage_Save(fif, image, Path(name).c_str(), 0)) << name;
}

void ProgramFolder::WriteText(const std::string& name, const std::string& text) {
  std::ofstream(Path(name), std::ios::binary) << text;
}
