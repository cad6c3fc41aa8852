#include "tests/support/standin.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace standin {
namespace {

struct HubState {
    mutable QMutex mutex;
    QStringList calls;
    QHash<QString, long long> results;
    QHash<QString, QByteArray> data;
    std::function<void(const QString&)> responder;
    // Atomic because record() reads it without the mutex, which keeps a quiet call cheap.
    std::atomic<bool> quiet{false};
};

HubState& hubState()
{
    static HubState s;
    return s;
}

} // namespace

// Clears the calls and the script but not the quiet flag, which stays until setQuiet(false).
void Hub::reset()
{
    HubState& s = hubState();
    QMutexLocker lock(&s.mutex);
    s.calls.clear();
    s.results.clear();
    s.data.clear();
    s.responder = nullptr;
}

QStringList Hub::calls() const
{
    HubState& s = hubState();
    QMutexLocker lock(&s.mutex);
    return s.calls;
}

QStringList Hub::callsOf(const QString& entry) const
{
    // The bracket belongs to the prefix, so that "Read" does not also match "ReadAll(1)".
    const QString prefix = entry + QLatin1Char('(');
    QStringList r;
    for (const QString& c : calls())
        if (c.startsWith(prefix))
            r << c;
    return r;
}

void Hub::clearCalls()
{
    HubState& s = hubState();
    QMutexLocker lock(&s.mutex);
    s.calls.clear();
}

void Hub::setResult(const QString& key, long long value)
{
    HubState& s = hubState();
    QMutexLocker lock(&s.mutex);
    s.results.insert(key, value);
}

void Hub::clearResult(const QString& key)
{
    HubState& s = hubState();
    QMutexLocker lock(&s.mutex);
    s.results.remove(key);
}

void Hub::setData(const QString& key, const QByteArray& bytes)
{
    HubState& s = hubState();
    QMutexLocker lock(&s.mutex);
    s.data.insert(key, bytes);
}

void Hub::push(const QString& key, const QByteArray& bytes)
{
    HubState& s = hubState();
    QMutexLocker lock(&s.mutex);
    // A key not yet present starts as an empty array.
    s.data[key].append(bytes);
}

void Hub::setResponder(std::function<void(const QString& call)> responder)
{
    HubState& s = hubState();
    QMutexLocker lock(&s.mutex);
    s.responder = std::move(responder);
}

void Hub::setQuiet(bool quiet) { hubState().quiet = quiet; }

void Hub::record(const char* call)
{
    HubState& s = hubState();
    if (s.quiet.load(std::memory_order_relaxed))
        return;
    const QString text = QString::fromUtf8(call);
    std::function<void(const QString&)> responder;
    {
        QMutexLocker lock(&s.mutex);
        s.calls << text;
        // Copied here and called after the unlock: a responder may call push(), which takes the
        // same non-recursive mutex and would otherwise deadlock.
        responder = s.responder;
    }
    if (responder)
        responder(text);
}

QByteArray Hub::take(const char* key, size_t max)
{
    HubState& s = hubState();
    QMutexLocker lock(&s.mutex);
    auto it = s.data.find(QString::fromUtf8(key));
    if (it == s.data.end())
        return QByteArray();
    // With 5 bytes stored and a max of 3, the first 3 are returned and 2 stay for the next call.
    const qsizetype n = qsizetype(std::min(size_t(it->size()), max));
    QByteArray r = it->left(n);
    it->remove(0, n);
    return r;
}

long long Hub::result(const char* key, long long fallback) const
{
    HubState& s = hubState();
    QMutexLocker lock(&s.mutex);
    return s.results.value(QString::fromUtf8(key), fallback);
}

QByteArray Hub::data(const char* key) const
{
    HubState& s = hubState();
    QMutexLocker lock(&s.mutex);
    return s.data.value(QString::fromUtf8(key));
}

Hub& hub()
{
    static Hub h;
    return h;
}

bool isMapped(const QString& path)
{
    // RTLD_NOLOAD yields a handle only if the library is already loaded, but it adds a reference,
    // which the dlclose below gives back.
    void* h = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h)
        return false;
    dlclose(h);
    return true;
}

} // namespace standin

// What the stand-ins call; the test program exports them (ENABLE_EXPORTS).
extern "C" {

void standin_record(const char* call) { standin::hub().record(call); }

long long standin_result(const char* key, long long fallback) { return standin::hub().result(key, fallback); }

// Copies at most max bytes yet returns the full size: 10 bytes with a max of 4 copy 4 and return
// 10. A null buffer just asks for the size, and the data stays.
size_t standin_data(const char* key, void* buffer, size_t max)
{
    const QByteArray d = standin::hub().data(key);
    if (buffer && max)
        std::memcpy(buffer, d.constData(), std::min(size_t(d.size()), max));
    return size_t(d.size());
}

size_t standin_take(const char* key, void* buffer, size_t max)
{
    // A null buffer takes nothing, so no bytes are lost. Unlike standin_data, the return value is
    // the number of bytes copied.
    const QByteArray d = standin::hub().take(key, buffer ? max : 0);
    if (!d.isEmpty())
        std::memcpy(buffer, d.constData(), size_t(d.size()));
    return size_t(d.size());
}
}
