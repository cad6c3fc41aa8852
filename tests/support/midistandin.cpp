/*
 * Stands in for the MIDI system with two fixed lists of port names, and is the installed backend
 * while it lives. The code under test opens ports, sends and connects; the test injects messages,
 * unplugs ports and reads the records. mutex_ guards the port state and records, while liefer_
 * guards the receiver and is held during its callbacks.
 */
#include "tests/support/midistandin.h"

namespace miditest {

MidiStandin::MidiStandin(QStringList eingaenge, QStringList ausgaenge)
    : ein_(std::move(eingaenge)), aus_(std::move(ausgaenge))
{
    platform::setMidiBackend(this);
}

MidiStandin::~MidiStandin() { platform::setMidiBackend(nullptr); }

QStringList MidiStandin::eingaenge()
{
    std::lock_guard lock(mutex_);
    QStringList l;
    // Unplugged ports vanish from the list, but the numbers used elsewhere do not shift: without
    // port 0, port 1 is listed first and is still number 1.
    for (int i = 0; i < ein_.size(); ++i)
        if (!einWeg_.count(i))
            l << ein_[i];
    return l;
}

QStringList MidiStandin::ausgaenge()
{
    std::lock_guard lock(mutex_);
    QStringList l;
    for (int i = 0; i < aus_.size(); ++i)
        if (!ausWeg_.count(i))
            l << aus_[i];
    return l;
}

bool MidiStandin::oeffneEingang(int nr, QString& fehler)
{
    std::lock_guard lock(mutex_);
    // A port opens only once at a time; a second attempt fails until it is closed. The message
    // counts from 1.
    if (nr < 0 || nr >= ein_.size() || einWeg_.count(nr) || einOffen_[nr] > 0) {
        fehler = QStringLiteral("kein Eingang %1").arg(nr + 1);
        return false;
    }
    ++einOffen_[nr];
    ++einOeffnungen_[nr];
    return true;
}

void MidiStandin::schliesseEingang(int nr)
{
    std::lock_guard lock(mutex_);
    --einOffen_[nr];
}

bool MidiStandin::oeffneAusgang(int nr, QString& fehler)
{
    std::lock_guard lock(mutex_);
    if (nr < 0 || nr >= aus_.size() || ausWeg_.count(nr) || ausOffen_[nr] > 0) {
        fehler = QStringLiteral("kein Ausgang %1").arg(nr + 1);
        return false;
    }
    ++ausOffen_[nr];
    ++ausOeffnungen_[nr];
    return true;
}

void MidiStandin::schliesseAusgang(int nr)
{
    std::lock_guard lock(mutex_);
    --ausOffen_[nr];
}

bool MidiStandin::senden(int ausgang, uint32_t nachricht)
{
    std::lock_guard lock(mutex_);
    // An output unplugged while open refuses the message, and nothing is recorded.
    if (ausOffen_[ausgang] <= 0 || ausWeg_.count(ausgang))
        return false;
    gesendet_[ausgang].push_back(nachricht);
    return true;
}

bool MidiStandin::verbinden(int eingang, int ausgang)
{
    std::lock_guard lock(mutex_);
    // Both ends must be open. Connecting a pair twice keeps one entry, and closing a port does not
    // remove it; trennen does.
    if (einOffen_[eingang] <= 0 || ausOffen_[ausgang] <= 0)
        return false;
    verbindungen_.insert({eingang, ausgang});
    return true;
}

void MidiStandin::trennen(int eingang, int ausgang)
{
    std::lock_guard lock(mutex_);
    verbindungen_.erase({eingang, ausgang});
}

void MidiStandin::setEmpfaenger(platform::MidiEmpfaenger* e)
{
    // Waits for a delivery in progress, so the old receiver gets no more calls once this returns.
    std::lock_guard liefer(liefer_);
    empfaenger_ = e;
}

void MidiStandin::eingang(int nr, uint32_t nachricht)
{
    {
        std::lock_guard lock(mutex_);
        if (einOffen_[nr] <= 0 || einWeg_.count(nr))
            return;
    }
    // As the real input thread: delivered without the device lock held.
    std::lock_guard liefer(liefer_);
    if (empfaenger_)
        empfaenger_->midiNachricht(nr, nachricht);
}

void MidiStandin::abziehen(bool eingang, int nr)
{
    // Noted under the lock but reported after its release, so the receiver can close the port from
    // within midiVerloren. The port already counts as gone by then, and a port that was not open
    // is not reported.
    bool warOffen;
    {
        std::lock_guard lock(mutex_);
        (eingang ? einWeg_ : ausWeg_).insert(nr);
        warOffen = (eingang ? einOffen_ : ausOffen_)[nr] > 0;
    }
    std::lock_guard liefer(liefer_);
    if (warOffen && empfaenger_)
        empfaenger_->midiVerloren(eingang, nr);
}

int MidiStandin::offen(bool eingang, int nr) const
{
    std::lock_guard lock(mutex_);
    // Looked up with find, as operator[] would add an entry and cannot be used on a const map. A
    // port never opened gives 0.
    const auto& m = eingang ? einOffen_ : ausOffen_;
    auto it = m.find(nr);
    return it == m.end() ? 0 : it->second;
}

int MidiStandin::oeffnungen(bool eingang, int nr) const
{
    std::lock_guard lock(mutex_);
    const auto& m = eingang ? einOeffnungen_ : ausOeffnungen_;
    auto it = m.find(nr);
    return it == m.end() ? 0 : it->second;
}

std::vector<uint32_t> MidiStandin::gesendet(int nr) const
{
    std::lock_guard lock(mutex_);
    auto it = gesendet_.find(nr);
    return it == gesendet_.end() ? std::vector<uint32_t>{} : it->second;
}

std::set<std::pair<int, int>> MidiStandin::verbindungen() const
{
    std::lock_guard lock(mutex_);
    return verbindungen_;
}

} // namespace miditest
