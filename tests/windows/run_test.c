/* Runs a test program under Wine and exits with its exit code:
     velmora_run_test.exe UNIX-PATH-OF-PROGRAM [ARGUMENTS...]
   Wine's server kills a program's Unix process with SIGKILL when it is still there half a
   second after the program's last thread ended, and a program with Mesa's threads can take
   longer to go on a busy machine, so the program's own Unix status may read SIGKILL whatever
   its exit code was. This waiting program's status does not. It starts the program with
   CreateProcess itself: Wine's `start`, which did the same through ShellExecuteEx, at times
   failed on a busy machine with "ShellExecuteEx failed: Internal error". The program shares
   this one's standard streams, and goes with it when CTest ends this one at a timeout. */
#include <windows.h>

#include <shellapi.h>
#include <stdio.h>

typedef WCHAR*(CDECL* DosFileName)(const char*);

/* The command line after its first `skip` arguments, which hold no escaped quotes (this
   program's name and a Unix path). */
static WCHAR* afterArguments(WCHAR* line, int skip) {
  for (int i = 0; i < skip; ++i) {
    int quoted = 0;
    while (*line == L' ' || *line == L'\t') ++line;
    for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
      if (*line == L'"') quoted = !quoted;
    }
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

int main(void) {
  int count = 0;
  WCHAR** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count < 2) {
    fprintf(stderr, "usage: velmora_run_test.exe UNIX-PATH [ARGUMENTS...]\n");
    return 2;
  }
  char unixPath[4096];
  if (!WideCharToMultiByte(CP_UTF8, 0, arguments[1], -1, unixPath, sizeof unixPath, NULL, NULL)) {
    return 2;
  }
  const DosFileName dosFileName = (DosFileName)(void (*)(void))GetProcAddress(
      GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name");
  WCHAR* program = dosFileName ? dosFileName(unixPath) : NULL;
  if (!program) {
    fprintf(stderr, "velmora_run_test: no Windows path for %s\n", unixPath);
    return 2;
  }
  /* The program's own arguments as they were written, after the quoted path. */
  const WCHAR* rest = afterArguments(GetCommandLineW(), 2);
  WCHAR* line =
      HeapAlloc(GetProcessHeap(), 0, (lstrlenW(program) + lstrlenW(rest) + 4) * sizeof(WCHAR));
  if (!line) return 2;
  lstrcpyW(line, L"\"");
  lstrcatW(line, program);
  lstrcatW(line, L"\" ");
  lstrcatW(line, rest);

  /* A job that ends the program with this one, however this one ends. */
  HANDLE job = CreateJobObjectW(NULL, NULL);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {0};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  STARTUPINFOW startup = {0};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE* handles[] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
  for (int i = 0; i < 3; ++i) {
    *handles[i] = GetStdHandle(streams[i]);
    SetHandleInformation(*handles[i], HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  PROCESS_INFORMATION process;
  if (!CreateProcessW(program, line, NULL, NULL, TRUE, CREATE_SUSPENDED, NULL, NULL, &startup,
                      &process)) {
    fprintf(stderr, "velmora_run_test: cannot start %s (error %lu)\n", unixPath, GetLastError());
    return 2;
  }
  if (job) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  return (int)code;
}
