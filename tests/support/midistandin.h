#pragma once
// An in-process MIDI system for tests: named inputs and outputs, what each output was sent, how
// often each device is open, and messages put into an input as the backend's input thread would
// (from any thread the test chooses). Installed while it lives.

#include "platform/midi.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace miditest {

class MidiStandin : public platform::MidiBackend {
public:
    MidiStandin(QStringList eingaenge, QStringList ausgaenge);
    ~MidiStandin() override;

    QStringList eingaenge() override;
    QStringList ausgaenge() override;
    bool oeffneEingang(int nr, QString& fehler) override;
    void schliesseEingang(int nr) override;
    bool oeffneAusgang(int nr, QString& fehler) override;
    void schliesseAusgang(int nr) override;
    bool senden(int ausgang, uint32_t nachricht) override;
    bool verbinden(int eingang, int ausgang) override;
    void trennen(int eingang, int ausgang) override;
    void setEmpfaenger(platform::MidiEmpfaenger* e) override;
    QString systemFehler() override { return systemFehler_; }
    // As a machine without a MIDI system: nothing listed, and this is why.
    void ohneSystem(const QString& grund)
    {
        std::lock_guard lock(mutex_);
        ein_.clear();
        aus_.clear();
        systemFehler_ = grund;
    }

    // A message arriving at input `nr`; nothing when the input is not open.
    void eingang(int nr, uint32_t nachricht);
    // The device goes away: its open is reported lost, sends to it fail, it is no longer listed.
    void abziehen(bool eingang, int nr);

    // Counts and records.
    int offen(bool eingang, int nr) const;
    int oeffnungen(bool eingang, int nr) const;
    std::vector<uint32_t> gesendet(int nr) const;
    std::set<std::pair<int, int>> verbindungen() const;

private:
    mutable std::mutex mutex_;
    std::mutex liefer_;
    QStringList ein_, aus_;
    std::set<int> einWeg_, ausWeg_;
    std::map<int, int> einOffen_, ausOffen_, einOeffnungen_, ausOeffnungen_;
    std::map<int, std::vector<uint32_t>> gesendet_;
    std::set<std::pair<int, int>> verbindungen_;
    platform::MidiEmpfaenger* empfaenger_ = nullptr;
    QString systemFehler_;
};

} // namespace miditest
