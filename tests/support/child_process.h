// A child process the test can talk to while it runs: its standard output and error on
// pipes, a signal sent at a chosen moment, its folder and standard input chosen.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kelv::test {

class ChildProcess {
 public:
  // Starts program with args; environment entries replace the inherited ones of the same
  // name. cwd empty: the test's own folder; input empty: /dev/null.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& environment, const std::string& cwd = {},
               const std::string& input = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Reads standard error until it holds text after position from; false at its end.
  bool WaitForError(const std::string& text, size_t from = 0);
  void Signal(int signal);
  // Reads the rest of standard error and waits: the exit status, or -1 when the child
  // did not exit normally.
  int Wait();
  const std::string& err() const { return err_; }
  const std::string& out() const { return out_; }

 private:
  bool ReadSome();
  pid_t pid_ = -1;
  int errFd_ = -1;
  int outFd_ = -1;
  std::string err_;
  std::string out_;
  int status_ = -1;
};

// The names in folder that begin with prefix.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix);
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// A 24-bit bottom-up BMP of noise (which compresses badly, so writing it takes a while).
std::string NoiseBmp(int width, int height, unsigned seed);

}  // namespace kelv::test
