// What the host tests share: whole files, and the built host run as a child
// process in a folder of its own.
#ifndef TREMA_TESTS_HOST_HOST_TEST_SUPPORT_H_
#define TREMA_TESTS_HOST_HOST_TEST_SUPPORT_H_

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace trema::host_testing {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

struct HostResult {
  int status = -1;  // exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Starts `host` with `args` in `dir`, its standard output and error into the
// files .stdout and .stderr there, standard input from /dev/null.
inline pid_t StartHost(const std::filesystem::path& host, const std::filesystem::path& dir,
                       const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int out = open((dir / ".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((dir / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    dup2(in, 0);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(host.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(host.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for the host started in `dir` and reads what it printed.
inline HostResult WaitForHost(pid_t pid, const std::filesystem::path& dir) {
  int raw = 0;
  HostResult result;
  if (waitpid(pid, &raw, 0) == pid) {
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }
  result.out = ReadFile(dir / ".stdout");
  result.err = ReadFile(dir / ".stderr");
  return result;
}

// A test with a fresh temporary folder of its own, removed afterwards: the
// working directory of the host runs it makes.
class HostFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/trema-host-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::filesystem::path dir_;
};

}  // namespace trema::host_testing

#endif  // TREMA_TESTS_HOST_HOST_TEST_SUPPORT_H_
