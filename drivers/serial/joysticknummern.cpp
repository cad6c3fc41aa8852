/*
 * Gives joysticks lasting numbers and uses them to fill a selection list and to open a device.
 * JoystickNummern is the base of both: it reads the stored ids and adds present sticks that have
 * none. JoystickAuswahl and JoystickOeffnen list the sticks afresh and match them to these ids.
 * The ini file is the one ComPorts() holds, so that table must be loaded first for stored numbers
 * to be found.
 */
#include "drivers/serial/joysticknummern.h"

#include "base/translate.h"
#include "drivers/serial/comports.h"
#include "platform/inifile.h"

#include <algorithm>

namespace {

const QString joystickSektion = QStringLiteral("Joystick");

QString joystickSchluessel(int n) { return QStringLiteral("Joystick%1").arg(n); }

} // namespace

std::vector<QString> JoystickNummern(const std::vector<platform::JoystickEintrag>& vorhanden)
{
    std::vector<QString> ids(MaxJoystick + 1);
    const QString ini = ComPorts().IniDatei();
    std::unique_ptr<platform::IniFile> f;
    if (!ini.isEmpty()) {
        f = std::make_unique<platform::IniFile>(ini);
        for (int n = 1; n <= MaxJoystick; ++n)
            ids[size_t(n)] = f->readString(joystickSektion, joystickSchluessel(n), QString()).trimmed();
    }
    for (const platform::JoystickEintrag& e : vorhanden) {
        // The search includes index 0, which is empty, so a stick with an empty id gets no number.
        if (std::find(ids.begin(), ids.end(), e.Id) != ids.end())
            continue;
        const auto frei = std::find(ids.begin() + 1, ids.end(), QString());
        if (frei == ids.end())
            break;
        *frei = e.Id;
        if (f)
            f->writeString(joystickSektion, joystickSchluessel(int(frei - ids.begin())), e.Id);
    }
    return ids;
}

TJoystickAuswahl JoystickAuswahl(int gewaehlt)
{
    const std::vector<platform::JoystickEintrag> vorhanden = platform::joystickQuelle().liste();
    const std::vector<QString> ids = JoystickNummern(vorhanden);
    TJoystickAuswahl a;
    a.Texte = {Translate(QStringLiteral("Kein"))};
    a.Nummern = {0};
    for (int n = 1; n <= MaxJoystick; ++n) {
        QString name;
        for (const platform::JoystickEintrag& e : vorhanden)
            if (!ids[size_t(n)].isEmpty() && e.Id == ids[size_t(n)])
                name = e.Name;
        // An empty name stands for a missing stick. With sticks 1 and 3 present and 2 chosen,
        // Nummern is 0, 1, 2, 3; with 0 chosen it is 0, 1, 3, so Zeile(3) gives 2.
        if (name.isEmpty() && n != gewaehlt)
            continue;
        a.Texte << QStringLiteral("Joystick #%1").arg(n) + (name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name));
        a.Nummern.push_back(n);
    }
    return a;
}

int TJoystickAuswahl::Zeile(int nummer) const
{
    const auto it = std::find(Nummern.begin(), Nummern.end(), nummer);
    return it == Nummern.end() ? 0 : int(it - Nummern.begin());
}

int TJoystickAuswahl::Nummer(int zeile) const
{
    return zeile >= 0 && size_t(zeile) < Nummern.size() ? Nummern[size_t(zeile)] : 0;
}

std::unique_ptr<platform::JoystickGeraet> JoystickOeffnen(int n, QString& name)
{
    if (n < 1 || n > MaxJoystick)
        return nullptr;
    platform::JoystickQuelle& quelle = platform::joystickQuelle();
    const std::vector<platform::JoystickEintrag> vorhanden = quelle.liste();
    const QString id = JoystickNummern(vorhanden)[size_t(n)];
    if (id.isEmpty())
        return nullptr;
    for (const platform::JoystickEintrag& e : vorhanden)
        if (e.Id == id) {
            // Set only once the stick is found, so name stays untouched when its number has no
            // stick present.
            name = e.Name;
            return quelle.oeffnen(id);
        }
    return nullptr;
}
