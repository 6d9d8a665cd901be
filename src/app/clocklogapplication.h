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

private:
    Interaction *m_interaction = nullptr;
    bool m_reporting = false;
};
