#pragma once
// Joysticks and game pads of the Linux input event interface (/dev/input/event* nodes with
// absolute X and Y and joystick or game-pad buttons), behind a source the drivers share and
// tests replace. Axes come rescaled from the device's own range to 0 .. 65535.

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

struct JoystickEintrag {
    QString Id;   // the /dev/input/by-id link where there is one, else the node; stable across plugs
    QString Name; // as the device names itself
};

struct JoystickStand {
    // X, Y, Z, U, V, R (the event interface's X, Y, Z or throttle, RX, RY, RZ or rudder); none
    // for an axis the device lacks.
    std::array<std::optional<uint16_t>, 6> Achsen;
    uint32_t Knoepfe = 0; // bit i: button i + 1 pressed
    // The first hat as an angle in hundredths of a degree from up, clockwise; 65535 centred;
    // none without a hat.
    std::optional<uint16_t> Pov;
};

// The angle of a hat whose X axis stands on side `x` (-1 left, 0, 1 right) and Y axis on side `y`
// (-1 up, 0, 1 down), as JoystickStand::Pov gives it.
uint16_t JoystickPovWinkel(int x, int y);

class JoystickGeraet {
public:
    virtual ~JoystickGeraet() = default;
    // Takes the events waiting, never blocks; false when the device has gone.
    virtual bool abfragen(JoystickStand& stand) = 0;
};

class JoystickQuelle {
public:
    virtual ~JoystickQuelle() = default;
    // The joysticks present that can be read, in a stable order.
    virtual std::vector<JoystickEintrag> liste() = 0;
    // None when it cannot be opened.
    virtual std::unique_ptr<JoystickGeraet> oeffnen(const QString& id) = 0;
};

// The event interface under `wurzel` (/dev/input).
class EvdevJoystickQuelle final : public JoystickQuelle {
public:
    explicit EvdevJoystickQuelle(QString wurzel = QStringLiteral("/dev/input"));
    std::vector<JoystickEintrag> liste() override;
    std::unique_ptr<JoystickGeraet> oeffnen(const QString& id) override;

private:
    QString wurzel_;
};

// The source of the process: the event interface unless another was installed (not owned).
void setJoystickQuelle(JoystickQuelle* quelle);
JoystickQuelle& joystickQuelle();

} // namespace platform
