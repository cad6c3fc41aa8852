/* The stand-in libraries' hub for a program that is not a test program (the real tessel40 in an
   acceptance run). Linked into a stand-in library beside its source, so the library needs nothing
   from the program. Set by environment variables, all optional:
     TESSEL_STANDIN_PROTOKOLL=<file>  every call is appended as a line
     TESSEL_STANDIN_ZEITEN=1          each line starts with the wall-clock time of the call,
                                      "<seconds>.<nanoseconds> " (CLOCK_REALTIME, as `date +%s.%N`)
     TESSEL_STANDIN_DAUER_MS=<n>      every recorded call blocks n milliseconds after its line is
                                      written, as a library waiting for a slow device
     TESSEL_STANDIN_SKRIPT=<file>     results and data in place of the entries' defaults, one a
                                      line: "wert <key> <integer>" or "daten <key> <text>" (the
                                      text to the line's end, "\n" standing for a line break);
                                      read again when it changes, so a rig can make a library fail
                                      and work again during a run
   Without a script every result is the entry's default and no data is there. */
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kSkriptZeilen = 64, kSchluessel = 128, kDaten = 1024 };

struct SkriptZeile {
    int istDaten;
    char schluessel[kSchluessel];
    long long wert;
    char daten[kDaten];
    size_t laenge;
};

static struct SkriptZeile skript_[kSkriptZeilen];
static int skriptAnzahl_;
static pthread_mutex_t skriptLock_ = PTHREAD_MUTEX_INITIALIZER;
static struct timespec skriptStand_; /* the file's modification time when it was read */
static int skriptStandDa_;

/* Under skriptLock_: reads the script when it is new or changed. */
static void skriptLesen(void)
{
    const char* datei = getenv("TESSEL_STANDIN_SKRIPT");
    if (!datei || !*datei)
        return;
    struct stat st;
    if (stat(datei, &st) != 0)
        return;
    if (skriptStandDa_ && st.st_mtim.tv_sec == skriptStand_.tv_sec && st.st_mtim.tv_nsec == skriptStand_.tv_nsec)
        return;
    FILE* f = fopen(datei, "re");
    if (!f)
        return;
    skriptStand_ = st.st_mtim;
    skriptStandDa_ = 1;
    skriptAnzahl_ = 0;
    char zeile[kSchluessel + kDaten + 32];
    while (skriptAnzahl_ < kSkriptZeilen && fgets(zeile, sizeof zeile, f)) {
        zeile[strcspn(zeile, "\r\n")] = 0;
        struct SkriptZeile* z = &skript_[skriptAnzahl_];
        char art[16];
        int gelesen = 0;
        if (sscanf(zeile, "%15s %127s %n", art, z->schluessel, &gelesen) < 2)
            continue;
        if (strcmp(art, "wert") == 0) {
            z->istDaten = 0;
            z->wert = strtoll(zeile + gelesen, NULL, 0);
        } else if (strcmp(art, "daten") == 0) {
            z->istDaten = 1;
            z->laenge = 0;
            for (const char* c = zeile + gelesen; *c && z->laenge < kDaten; ++c) {
                if (c[0] == '\\' && c[1] == 'n') {
                    z->daten[z->laenge++] = '\n';
                    ++c;
                } else {
                    z->daten[z->laenge++] = *c;
                }
            }
        } else {
            continue;
        }
        ++skriptAnzahl_;
    }
    fclose(f);
}

/* Under skriptLock_. */
static const struct SkriptZeile* skriptZeile(const char* key, int istDaten)
{
    skriptLesen();
    for (int i = 0; i < skriptAnzahl_; ++i)
        if (skript_[i].istDaten == istDaten && strcmp(skript_[i].schluessel, key) == 0)
            return &skript_[i];
    return NULL;
}

static void warten(long ms)
{
    struct timespec rest = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

__attribute__((visibility("default"))) void standin_record(const char* call)
{
    const char* datei = getenv("TESSEL_STANDIN_PROTOKOLL");
    if (datei && *datei) {
        const int fd = open(datei, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            /* One write per line: lines of several threads never mix. */
            char zeile[4096];
            size_t n = 0;
            const char* zeiten = getenv("TESSEL_STANDIN_ZEITEN");
            if (zeiten && *zeiten == '1') {
                struct timespec t;
                clock_gettime(CLOCK_REALTIME, &t);
                n = (size_t)snprintf(zeile, sizeof zeile, "%lld.%09ld ", (long long)t.tv_sec, t.tv_nsec);
            }
            size_t m = strlen(call);
            if (m > sizeof zeile - 1 - n)
                m = sizeof zeile - 1 - n;
            memcpy(zeile + n, call, m);
            n += m;
            zeile[n] = '\n';
            (void)!write(fd, zeile, n + 1);
            close(fd);
        }
    }
    const char* dauer = getenv("TESSEL_STANDIN_DAUER_MS");
    if (dauer && *dauer) {
        const long ms = strtol(dauer, NULL, 10);
        if (ms > 0)
            warten(ms);
    }
}

__attribute__((visibility("default"))) long long standin_result(const char* key, long long fallback)
{
    pthread_mutex_lock(&skriptLock_);
    const struct SkriptZeile* z = skriptZeile(key, 0);
    const long long r = z ? z->wert : fallback;
    pthread_mutex_unlock(&skriptLock_);
    return r;
}

__attribute__((visibility("default"))) size_t standin_data(const char* key, void* buffer, size_t max)
{
    pthread_mutex_lock(&skriptLock_);
    const struct SkriptZeile* z = skriptZeile(key, 1);
    size_t n = 0;
    if (z) {
        if (buffer)
            memcpy(buffer, z->daten, z->laenge < max ? z->laenge : max);
        n = z->laenge;
    }
    pthread_mutex_unlock(&skriptLock_);
    return n;
}

/* Scripted data is a fixed answer, not a queue: nothing is taken. */
__attribute__((visibility("default"))) size_t standin_take(const char* key, void* buffer, size_t max)
{
    (void)key;
    (void)buffer;
    (void)max;
    return 0;
}
