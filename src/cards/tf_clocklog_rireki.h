#pragma once

#include "cardchange.h"

#include <QDialog>
#include <QList>

class CardSheet;
class MainServices;
class QLabel;
class QPushButton;
class QTableWidget;

// The correction history (修正履歴): who changed which card when, from where, and from what to
// what, newest first, one line per item changed. Read-only; it shows what the caller read.
class TF_clocklog_rireki final : public QDialog
{
    Q_OBJECT

public:
    enum Column {
        ColChangedAt,
        ColWho,
        ColDate,
        ColItem,
        ColBefore,
        ColAfter,
        ColKind,
        ColReason,
        ColumnCount
    };

    // subject: what the lines are about (the employee and month, or the card's date).
    TF_clocklog_rireki(const QList<CardChange> &changes, int displayMode, const QString &subject,
                       QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TF_clocklog_rireki)

    enum class Scope { ShownPeriod, SelectedCard };
    // The command of the card sheet and of the card editor: after the administrator password
    // check, reads the history of the sheet's period or of its selected card and shows it.
    static void A_RIREKIExecute(MainServices &services, CardSheet &sheet, Scope scope, QWidget *parent);

    QLabel *L_SUBJECT = nullptr;
    QTableWidget *GRID = nullptr;
    QLabel *L_COUNT = nullptr;
    QPushButton *BB_CLOSE = nullptr;

private:
    void fill(const QList<CardChange> &changes, int displayMode);
};
