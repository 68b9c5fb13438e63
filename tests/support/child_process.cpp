// Child processes with pipes on their standard output and error.
#include "support/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

// Starts a child process with its standard output and error on pipes, and collects both as text
// until the child ends. The constructor spawns the child and keeps the read ends, and ReadSome
// alone moves bytes from them into the two strings. WaitForError and Wait are loops around
// ReadSome, so output is taken in only while one of them runs. The free functions list, read and
// write files and build a noise bitmap in memory.
extern char** environ;

namespace kelv::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, const std::string& cwd,
                           const std::string& input) {
  int errPipe[2], outPipe[2];
  // Close-on-exec keeps the pipes' original descriptors out of the started program; the copies
  // made by dup2 at 1 and 2 lack the flag and stay open.
  if (pipe2(errPipe, O_CLOEXEC) != 0) return;
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    close(errPipe[0]);
    close(errPipe[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // File actions run in the order they were added, so a relative input path is opened from the
  // test's own folder, before the change to cwd.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings, so they are taken only once argStrings has stopped
  // growing.
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& extra : environment) {
      // The comparison includes the '=', so an extra "PATH=/x" drops the inherited "PATH=/bin" but
      // keeps "PATHEXT=a".
      replaced =
          replaced || entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1);
    }
    if (!replaced) envStrings.push_back(entry);
  }
  envStrings.insert(envStrings.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, the reads would never see the end of the pipe and Wait
  // would block.
  close(errPipe[1]);
  close(outPipe[1]);
  errFd_ = errPipe[0];
  outFd_ = outPipe[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && status_ == -1) {
    kill(pid_, SIGKILL);
    Wait();
  }
  if (errFd_ >= 0) close(errFd_);
  if (outFd_ >= 0) close(outFd_);
}

bool ChildProcess::ReadSome() {
  pollfd fds[2] = {{errFd_, POLLIN, 0}, {outFd_, POLLIN, 0}};
  if (errFd_ < 0 && outFd_ < 0) return false;
  if (poll(fds, 2, -1) < 0) return false;
  bool any = false;
  char buffer[4096];
  int* ends[2] = {&errFd_, &outFd_};
  std::string* texts[2] = {&err_, &out_};
  for (int i = 0; i < 2; ++i) {
    // poll skips a negative descriptor and leaves its revents 0, so a finished pipe can stay in
    // the array.
    if (*ends[i] < 0 || fds[i].revents == 0) continue;
    const ssize_t n = read(*ends[i], buffer, sizeof(buffer));
    if (n > 0) {
      texts[i]->append(buffer, static_cast<size_t>(n));
      any = true;
    } else {
      close(*ends[i]);
      *ends[i] = -1;
    }
  }
  // True means another call may still bring something, even if this one only closed one of the
  // pipes.
  return any || errFd_ >= 0 || outFd_ >= 0;
}

bool ChildProcess::WaitForError(const std::string& text, size_t from) {
  // The whole text from that position is searched again after each read, so a match split between
  // two reads is found.
  while (err_.find(text, from) == std::string::npos) {
    if (!ReadSome()) return false;
  }
  return true;
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

int ChildProcess::Wait() {
  // Draining comes before waitpid because a child blocked on a full pipe would never exit.
  while (ReadSome()) {
  }
  if (pid_ > 0 && status_ == -1) {
    int status = 0;
    waitpid(pid_, &status, 0);
    // Exit code 3 is stored as 3, death by signal 9 as 1009, which Wait reports as -1. Any value
    // but -1 also marks the child as reaped, so it is not waited for twice.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }
  return status_ >= 1000 ? -1 : status_;
}

std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list; names come in readdir's order, unsorted.
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
        names.push_back(entry->d_name);
    }
    closedir(dir);
  }
  return names;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string NoiseBmp(int width, int height, unsigned seed) {
  // Rows are padded to a multiple of 4 bytes: width 5 needs 15, and (15 + 3) & ~3 gives 16.
  const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t size = row * static_cast<uint32_t>(height);
  std::string bmp(54 + size, '\0');
  auto put = [&bmp](size_t at, uint32_t value, int bytes) {
    // Lowest byte first, whatever the machine's own byte order.
    for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, 54 + size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, size, 4);
  put(38, 2835, 4);
  put(42, 2835, 4);
  std::mt19937 random(seed);
  // The noise fills the row padding too, and the same seed gives the same bytes.
  for (size_t i = 54; i < bmp.size(); i += 4) put(i, random(), std::min<int>(4, bmp.size() - i));
  return bmp;
}

}  // namespace kelv::test
