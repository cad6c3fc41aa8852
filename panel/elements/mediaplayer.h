#pragma once
// The media player: plays a video or sound file, video inside the element. The medium is opened
// on load, after the dialog and before each run, positioned at its middle so that a video shows
// a frame until it plays. The engine (TMedienMotor) comes from the program; without one the
// element only keeps its file name. Never part of the web page.

#include "panel/fp_element.h"

#include <functional>
#include <memory>

class TMedienMotor;

class TMediPlayer : public TFP_Element {
    Q_OBJECT
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    explicit TMediPlayer(QWidget* AOwner = nullptr);
    ~TMediPlayer() override;

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SimPrepare() override;
    void PaintWebBitmap(QImage& TheBitmap) override;
    bool GetWebPublished() const override;

    // Opens FileName and places the video output inside the frame; nothing is reported when the
    // file is missing or cannot be played.
    void OpenMedia();
    // The engine, or null when the program has none.
    TMedienMotor* ThePlayer() const { return fMotor.get(); }
    // The rectangle the video fills: inside the frame.
    QRect VideoRect() const;

    QString FileName;
    // Fired by the reset hotkey; bound by the media-player component.
    std::function<void(TMediPlayer* Sender)> OnReset;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void hotkey(int32_t Action);
    void videoPlatzieren();

    std::unique_ptr<TMedienMotor> fMotor;
};
