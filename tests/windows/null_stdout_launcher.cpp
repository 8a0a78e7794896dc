// Runs the program named by its one argument with no standard-output handle at all (NULL), as a
// Windows parent can start it, passing on its own standard input and error, and ends with the
// program's exit status.

#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    static_cast<void>(std::fputs("usage: null_stdout_launcher PROGRAM\n", stderr));
    return 64;
  }
  std::string command_line = std::string{"\""} + argv[1] + "\"";

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = nullptr;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);

  PROCESS_INFORMATION process{};
  if (::CreateProcessA(argv[1], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process) == 0) {
    static_cast<void>(std::fprintf(stderr, "null_stdout_launcher: cannot start %s: error %lu\n",
                                   argv[1], ::GetLastError()));
    return 125;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
