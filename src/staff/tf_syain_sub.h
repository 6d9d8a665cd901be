#pragma once

#include "editordialog.h"

#include <QColor>
#include <QString>

class CaptionCell;
class FieldDataLink;
class FormBehaviour;
class MainServices;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RecordSet;

// The employee editor: code, retired mark, reading, name and remark of one employee, new or
// existing, edited directly in the shared record set CDS_SYAIN. The list tells it which
// employee to open and in which mode, shows it modally and asks saved() afterwards; after a
// save CDS_SYAIN still holds the saved row until the editor is freed.
//
// Registering (F11) checks that code and name are given and used by no other employee,
// gives a new employee the next key and applies the row. A failed apply (another PC took
// the same key at the same moment) keeps the editor open with the edits. Cancelling (F12)
// and the close box ask before anything typed is dropped; Escape does nothing.
class TF_syain_sub final : public EditorDialog
{
    Q_OBJECT

public:
    explicit TF_syain_sub(MainServices &services, QWidget *parent = nullptr);
    ~TF_syain_sub() override;
    Q_DISABLE_COPY_MOVE(TF_syain_sub)

    static QString newCaption() { return QStringLiteral("新規"); }
    static QString editCaption() { return QStringLiteral("修正"); }

    // What the list sets before showing the editor: the employee's key and code as text
    // (both empty for a new employee) and the mode caption with its colour. The caption
    // decides whether registering creates a key.
    void setSyainId(const QString &id) { m_syainId = id; }
    QString syainId() const { return m_syainId; }
    void setOpeningCode(const QString &code) { m_openingCode = code; }
    QString openingCode() const { return m_openingCode; }
    void setKubun(const QString &caption, const QColor &colour);
    QString kubun() const;

    // Set only by a successful registration.
    bool saved() const { return m_saved; }

    QLabel *P_KUBUN = nullptr;
    CaptionCell *L_HEADER = nullptr;
    CaptionCell *L_CD = nullptr;
    CaptionCell *L_KANA = nullptr;
    CaptionCell *L_NAME = nullptr;
    CaptionCell *L_BIKOU = nullptr;
    QLineEdit *DBE_CD = nullptr;
    QCheckBox *CB_TAISYOKU = nullptr;
    QLineEdit *DBE_KANA = nullptr;
    QLineEdit *DBE_NAME = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;
    QPushButton *BB_COMMIT = nullptr;
    QPushButton *BB_CANCEL = nullptr;
    QPushButton *BB_CARD = nullptr;

    // カード登録: the employee's IC cards (only for an employee already saved).
    void A_CARDExecute();
    // The button at the right end of DBE_CD.
    QAction *DBE_CD_BUTTON = nullptr;

    QAction *A_COMMIT = nullptr;
    QAction *A_CANCEL = nullptr;
    QAction *A_LIST = nullptr;
    QAction *A_MAX_CODENO = nullptr;
    QAction *A_DATA_OPEN = nullptr;
    QAction *A_IMEMODE = nullptr;
    QAction *A_IMEMODE_TRIGGER = nullptr;

protected:
    void showFirst() override;
    QWidget *firstField() const override;
    void saveOnClose() override;
    void discardOnClose() override;

private:
    QAction *makeAction(const QString &name, const QString &caption, const QString &hint,
                        const QKeySequence &key, void (TF_syain_sub::*handler)());
    void createControls();

    void A_DATA_OPENExecute();
    void A_MAX_CODENOExecute();
    void A_LISTExecute();
    void A_COMMITExecute();
    void A_CANCELExecute();

    // Hands every input's text to the row; false (after saying why) when one holds text
    // that cannot be stored.
    bool updateRecord();
    bool DATA_CHECK();
    int countRows(const QString &sql, const QString &value);
    // Validates and applies; true when the row was saved and the editor closed.
    bool registerEmployee();
    RecordSet &CDS_SYAIN() const;

    MainServices &m_services;
    FormBehaviour *m_form = nullptr;
    QList<FieldDataLink *> m_links;
    QString m_syainId;
    QString m_openingCode;
    bool m_saved = false;
};

// The editor while it exists; set and cleared by the editor itself.
extern TF_syain_sub *F_syain_sub;
