#pragma once

#include <QApplication>

class Interaction;

// The program's application object. Its notify() is the last line of the default error
// report: an error that escapes an event handler is shown in an error box with its own text
// and the event loop carries on.
class ClockLogApplication final : public QApplication
{
    Q_OBJECT

public:
    ClockLogApplication(int &argc, char **argv);
    ~ClockLogApplication() override;
    Q_DISABLE_COPY_MOVE(ClockLogApplication)

    // Where error boxes go; nullptr shows nothing (an error then only ends the event).
    void setErrorInteraction(Interaction *interaction) { m_interaction = interaction; }

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the error box of the default error report for an error caught elsewhere.
    void reportError(const QString &text);

    // How many events are being delivered on the stack right now: 1 inside a handler called
    // from the main event loop, more inside a dialog's loop or processEvents() of a handler.
    int eventDepth() const { return m_eventDepth; }

private:
    int m_eventDepth = 0;
    Interaction *m_interaction = nullptr;
    bool m_reporting = false;
};
