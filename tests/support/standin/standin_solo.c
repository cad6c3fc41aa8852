/* The stand-in libraries' hub for a program that is not a test program (the real tessel40 in an
   acceptance run): every call is appended as a line to the file named by TESSEL_STANDIN_PROTOKOLL
   (when set), every result is the entry's default, and no data is scripted. Linked into a
   stand-in library beside its source, so the library needs nothing from the program. */
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

__attribute__((visibility("default"))) void standin_record(const char* call)
{
    const char* datei = getenv("TESSEL_STANDIN_PROTOKOLL");
    if (!datei || !*datei)
        return;
    const int fd = open(datei, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    /* One write per line: lines of several threads never mix. */
    char zeile[4096];
    size_t n = strlen(call);
    if (n > sizeof zeile - 1)
        n = sizeof zeile - 1;
    memcpy(zeile, call, n);
    zeile[n] = '\n';
    (void)!write(fd, zeile, n + 1);
    close(fd);
}

__attribute__((visibility("default"))) long long standin_result(const char* key, long long fallback)
{
    (void)key;
    return fallback;
}

__attribute__((visibility("default"))) size_t standin_data(const char* key, void* buffer, size_t max)
{
    (void)key;
    (void)buffer;
    (void)max;
    return 0;
}

__attribute__((visibility("default"))) size_t standin_take(const char* key, void* buffer, size_t max)
{
    (void)key;
    (void)buffer;
    (void)max;
    return 0;
}
