/*
 * Drives the admin password prompt of a fully started application against a test database. Each
 * test stores a password, registers a handler through the fixture's script, and then calls
 * PASSWORD_CHK(), which opens the prompt and hands it to that handler. The handler types, clicks
 * and notes what it sees in local variables, and the assertions run once the call has returned.
 * One database and one application serve all tests, so init() clears the script and the stored
 * hash before each of them. The pause after a wrong password is zero except in the test that
 * measures it.
 */
#include "appfixture.h"

#include "adminpasswordhash.h"
#include "colours.h"
#include "tf_password.h"
#include "wrongpassworddelay.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Compared literally with the recorded messages, so a changed wording in the program fails these
// tests.
const QString kWrong = QStringLiteral("パスワードが違います！");

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot it is named after.
class tst_Password : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        // The pause after a wrong try still comes, through the event loop, but at once.
        WrongPasswordDelay::setDuration(std::chrono::milliseconds(0));
        // The database must exist before useDatabase() takes it, and the application must have it
        // before start().
        m_db = std::make_unique<TestDatabase>();
        m_app = std::make_unique<AppFixture>();
        m_app->useDatabase(*m_db);
        m_app->start();
        // A failure here makes Qt Test skip the test functions, so none of them runs against a
        // half-started window.
        QVERIFY(!m_app->window->startupFailed());
    }

    void cleanupTestCase()
    {
        // The application was given a reference to the database, so it goes first.
        m_app.reset();
        m_db.reset();
    }

    void init()
    {
        m_app->script.clear();
        // A hash left by hashDecides would outrank the plain column that the other tests set.
        m_db->exec(QStringLiteral("DELETE FROM T_KANRI_HASH"));
    }

    // Each row gives the stored password, the tries in order and the outcome. "errors" counts the
    // wrong tries: "x", "KANRI1", "Kanri1" against "Kanri1" gives 2 and still passes.
    void check_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("attempts");
        QTest::addColumn<bool>("byEnter");
        // After the attempts: "" (nothing more), "cancel" or "close" (the close box).
        QTest::addColumn<QString>("finish");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<int>("errors");

        // With no password stored the prompt still appears, and OK on an empty field is accepted.
        QTest::newRow("empty stored, empty typed")
            << QString() << QStringList{QString()} << false << QString() << true << 0;
        QTest::newRow("empty stored, text typed") << QString() << QStringList{QStringLiteral("a")} << false
                                                  << QStringLiteral("cancel") << false << 1;
        QTest::newRow("exact") << QStringLiteral("Kanri1") << QStringList{QStringLiteral("Kanri1")} << false
                               << QString() << true << 0;
        QTest::newRow("exact by Enter") << QStringLiteral("Kanri1") << QStringList{QStringLiteral("Kanri1")}
                                        << true << QString() << true << 0;
        QTest::newRow("letter case differs")
            << QStringLiteral("Kanri1") << QStringList{QStringLiteral("kanri1")} << false
            << QStringLiteral("cancel") << false << 1;
        QTest::newRow("trailing blank") << QStringLiteral("Kanri1") << QStringList{QStringLiteral("Kanri1 ")}
                                        << false << QStringLiteral("cancel") << false << 1;
        QTest::newRow("empty typed, password set") << QStringLiteral("Kanri1") << QStringList{QString()}
                                                   << false << QStringLiteral("cancel") << false << 1;
        QTest::newRow("wrong twice, then right")
            << QStringLiteral("Kanri1")
            << QStringList{QStringLiteral("x"), QStringLiteral("KANRI1"), QStringLiteral("Kanri1")} << true
            << QString() << true << 2;
        QTest::newRow("cancel after a wrong try")
            << QStringLiteral("Kanri1") << QStringList{QStringLiteral("x")} << false
            << QStringLiteral("cancel") << false << 1;
        QTest::newRow("close box after a wrong try")
            << QStringLiteral("Kanri1") << QStringList{QStringLiteral("x")} << false
            << QStringLiteral("close") << false << 1;
        // With no attempts the typing loop is skipped, so closing the box must count as a refusal
        // without any error message.
        QTest::newRow("close box at once")
            << QStringLiteral("Kanri1") << QStringList{} << false << QStringLiteral("close") << false << 0;
        // These characters lie above 0x7F, so this row takes the insert() branch in check().
        QTest::newRow("Japanese password") << QStringLiteral("管理") << QStringList{QStringLiteral("管理")}
                                           << false << QString() << true << 0;
    }

    void check()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, attempts);
        QFETCH(bool, byEnter);
        QFETCH(QString, finish);
        QFETCH(bool, passed);
        QFETCH(int, errors);
        setStoredPassword(stored);

        QStringList textsAfterError;
        bool focusBack = true;
        // Registered before PASSWORD_CHK(), because that call runs it. Capturing locals by
        // reference works since the call ends before they go out of scope.
        m_app->script.onDialog([&](QDialog &dialog) {
            auto &prompt = static_cast<TF_password &>(dialog);
            prompt.show();
            // The focus checks need an active window. Failures are collected in a flag because
            // QVERIFY leaves with a plain return, which does not fit a handler that returns a
            // value.
            if (!QTest::qWaitForWindowActive(&prompt))
                focusBack = false;
            for (const QString &attempt : std::as_const(attempts)) {
                // The text of a wrong try stays in the field, so without this "KANRI1" would be
                // typed as "xKANRI1".
                prompt.E_password->clear();
                // Key strokes carry latin text only; other text arrives as the input method
                // would commit it.
                bool latin = true;
                // An empty attempt leaves the flag true, and keyClicks() then types nothing. For
                // "管理" the first character is already past 0x80, so the flag turns false.
                for (const QChar c : attempt)
                    latin = latin && c.unicode() < 0x80;
                if (latin)
                    QTest::keyClicks(prompt.E_password, attempt);
                else
                    prompt.E_password->insert(attempt);
                if (byEnter)
                    QTest::keyClick(prompt.E_password, Qt::Key_Return);
                else
                    prompt.BB_OK->click();
                // An accepted try ends the loop before anything is recorded, so textsAfterError
                // holds one entry per wrong try.
                if (prompt.result() == QDialog::Accepted)
                    break;
                textsAfterError << prompt.E_password->text();
                // The pause ends through the event loop even at zero length, so the loop has to
                // run here before the next try finds the field enabled.
                focusBack = focusBack && QTest::qWaitFor([&] { return !prompt.waiting(); });
                focusBack =
                    focusBack && prompt.isVisible() && QApplication::focusWidget() == prompt.E_password;
            }
            // An empty finish does nothing here, as those rows expect the last attempt to have
            // closed the prompt already.
            if (finish == QStringLiteral("cancel"))
                prompt.BB_CANCEL->click();
            else if (finish == QStringLiteral("close"))
                prompt.close();
            return prompt.result();
        });

        // This call runs the handler, so the checks on the captured variables must stay below it.
        QCOMPARE(m_app->window->PASSWORD_CHK(), passed);
        // Builds a list of that many copies of the message: 2 errors expect it twice, 0 expect an
        // empty list.
        QCOMPARE(m_app->script.messageTexts(), QStringList(errors, kWrong));
        for (const auto &message : m_app->script.messages())
            QCOMPARE(message.icon, Interaction::Icon::Error);
        // The typed text stays after a wrong try, and the focus is back in the field.
        QCOMPARE(textsAfterError, attempts.mid(0, errors));
        QVERIFY(focusBack);
        // The global pointer is set only while the prompt is open; dialogLayout checks the other
        // half.
        QCOMPARE(F_password, nullptr);
        QVERIFY(m_app->script.unexpected().isEmpty());
    }

    void dialogLayout()
    {
        setStoredPassword(QString());
        QString title;
        QSize size;
        bool masked = false;
        QString hint;
        bool okIsDefault = false;
        bool referenced = false;
        // The properties are copied out while the prompt is open, since F_password is null again
        // once the check has returned.
        m_app->script.onDialog([&](QDialog &dialog) {
            auto &prompt = static_cast<TF_password &>(dialog);
            referenced = F_password == &prompt;
            title = prompt.windowTitle();
            size = prompt.size();
            masked = prompt.E_password->echoMode() == QLineEdit::Password;
            hint = prompt.E_password->toolTip();
            okIsDefault = prompt.BB_OK->isDefault();
            prompt.BB_CANCEL->click();
            return prompt.result();
        });
        // Cancel refuses even though no password is stored and an empty OK would pass.
        QVERIFY(!m_app->window->PASSWORD_CHK());
        QCOMPARE(title, QStringLiteral("管理パスワードの入力"));
        QCOMPARE(size, QSize(321, 114));
        QVERIFY(masked);
        QCOMPARE(hint, QStringLiteral("起動パスワードを入力します。"));
        QVERIFY(okIsDefault);
        QVERIFY(referenced);
    }

    void escapeDoesNothing()
    {
        setStoredPassword(QStringLiteral("pw"));
        bool stillOpen = false;
        m_app->script.onDialog([&](QDialog &dialog) {
            auto &prompt = static_cast<TF_password &>(dialog);
            prompt.show();
            QTest::keyClicks(prompt.E_password, QStringLiteral("pw"));
            // Escape goes both to the field and to the dialog itself, because QDialog by default
            // rejects on that key.
            QTest::keyClick(prompt.E_password, Qt::Key_Escape);
            QTest::keyClick(&prompt, Qt::Key_Escape);
            // result() is Rejected for a dialog that has not finished as well as for a cancelled
            // one, so visibility is what tells them apart.
            stillOpen = prompt.isVisible() && prompt.result() == QDialog::Rejected;
            // OK is pressed without retyping, so passing also shows that Escape left the text
            // alone.
            prompt.BB_OK->click();
            return prompt.result();
        });
        QVERIFY(m_app->window->PASSWORD_CHK());
        QVERIFY(stillOpen);
        QVERIFY(m_app->script.messages().isEmpty());
    }

    void focusColourAndArrowKeys()
    {
        setStoredPassword(QString());
        QColor focused;
        QColor unfocused;
        QString afterDown;
        QString afterUp;
        QColor expectedUnfocused;
        m_app->script.onDialog([&](QDialog &dialog) {
            auto &prompt = static_cast<TF_password &>(dialog);
            prompt.show();
            // The early exits return int to match prompt.result(), as a lambda needs one return
            // type. They leave afterDown empty, so the comparison with "BB_OK" fails the test.
            if (!QTest::qWaitForWindowActive(&prompt))
                return int(QDialog::Rejected);
            prompt.E_password->setFocus();
            focused = prompt.E_password->palette().color(QPalette::Base);
            QTest::keyClick(prompt.E_password, Qt::Key_Down);
            QWidget *focus = QApplication::focusWidget();
            if (focus == nullptr)
                return int(QDialog::Rejected);
            afterDown = focus->objectName();
            unfocused = prompt.E_password->palette().color(QPalette::Base);
            // Taken from the application's palette for this widget rather than a fixed colour, so
            // the test holds under different styles.
            expectedUnfocused = QApplication::palette(prompt.E_password).color(QPalette::Base);
            // Up is sent to the widget that Down moved to, which makes the pair a round trip from
            // the field to OK and back.
            QTest::keyClick(focus, Qt::Key_Up);
            if (QApplication::focusWidget() != nullptr)
                afterUp = QApplication::focusWidget()->objectName();
            prompt.BB_CANCEL->click();
            return prompt.result();
        });
        QVERIFY(!m_app->window->PASSWORD_CHK());
        QCOMPARE(focused, Colours::fromBgr(m_app->window->settings().EnterColor));
        QCOMPARE(unfocused, expectedUnfocused);
        QCOMPARE(afterDown, QStringLiteral("BB_OK"));
        QCOMPARE(afterUp, QStringLiteral("E_password"));
    }

    // Another PC changes the password after this PC read the company record: the check
    // compares with what the database holds now.
    void passwordChangedElsewhere()
    {
        setStoredPassword(QStringLiteral("old"));
        // Written straight to the table without reloadCompany(), so the program's own copy still
        // says "old", as the next line confirms.
        m_db->exec(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'new'"));
        QCOMPARE(m_app->modules->DM_db_lookup.kanriPassword(), QStringLiteral("old"));
        QStringList results;
        for (const QString &typed : {QStringLiteral("old"), QStringLiteral("new")}) {
            // A new handler is registered for each round because it captures that round's typed
            // text.
            m_app->script.onDialog([&](QDialog &dialog) {
                auto &prompt = static_cast<TF_password &>(dialog);
                prompt.show();
                QTest::keyClicks(prompt.E_password, typed);
                prompt.BB_OK->click();
                // A refused try leaves the prompt open, so it is cancelled to let PASSWORD_CHK()
                // return.
                if (prompt.result() != QDialog::Accepted)
                    prompt.BB_CANCEL->click();
                return prompt.result();
            });
            results << (m_app->window->PASSWORD_CHK() ? QStringLiteral("passed") : QStringLiteral("refused"));
        }
        QCOMPARE(results, (QStringList{QStringLiteral("refused"), QStringLiteral("passed")}));
    }

    // Where ClockLog has stored the password's hash, the hash decides: a text written into the
    // plain column by someone else no longer opens the guarded commands.
    void hashDecides_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("passed");
        QTest::newRow("the hashed password") << QStringLiteral("Hashed-1") << true;
        QTest::newRow("the plain column's text") << QStringLiteral("plain") << false;
        QTest::newRow("letter case differs") << QStringLiteral("hashed-1") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void hashDecides()
    {
        QFETCH(QString, typed);
        QFETCH(bool, passed);
        setStoredPassword(QStringLiteral("plain"));
        // From here the plain column says "plain" and the hash stands for "Hashed-1", so each row
        // shows which of the two was consulted.
        AdminPasswordHash::write(m_app->modules->DM_db_m.SQLC_DB, QStringLiteral("Hashed-1"));
        m_app->script.onDialog([&](QDialog &dialog) {
            auto &prompt = static_cast<TF_password &>(dialog);
            prompt.E_password->setText(typed);
            prompt.BB_OK->click();
            if (prompt.result() != QDialog::Accepted)
                prompt.BB_CANCEL->click();
            return prompt.result();
        });
        QCOMPARE(m_app->window->PASSWORD_CHK(), passed);
        // One try is made, so a refusal brings exactly one message; the empty text counts as a
        // wrong try too.
        QCOMPARE(m_app->script.messageTexts(), passed ? QStringList() : QStringList{kWrong});
    }

    // After a wrong password the field and OK wait, disabled, while the window's events keep
    // flowing; then the next try is taken.
    void pauseAfterWrongPassword()
    {
        setStoredPassword(QStringLiteral("Kanri1"));
        // Long enough to look at the prompt during the pause; the other tests use zero.
        WrongPasswordDelay::setDuration(std::chrono::milliseconds(200));
        bool disabledWhileWaiting = false;
        bool eventsFlowed = false;
        bool clickIgnored = false;
        bool enabledAfter = false;
        m_app->script.onDialog([&](QDialog &dialog) {
            auto &prompt = static_cast<TF_password &>(dialog);
            prompt.show();
            const bool active = QTest::qWaitForWindowActive(&prompt);
            prompt.E_password->setText(QStringLiteral("wrong"));
            prompt.BB_OK->click();
            // Read directly after click() returns, before this handler runs the event loop again,
            // so the pause must not block inside the click.
            disabledWhileWaiting =
                prompt.waiting() && !prompt.E_password->isEnabled() && !prompt.BB_OK->isEnabled();
            // The timer fires once qWaitFor() below processes events. It stores waiting() at that
            // moment, so the flag is true only if the event was handled during the pause.
            QTimer::singleShot(0, &prompt, [&] { eventsFlowed = prompt.waiting(); });
            // A press that reaches OK during the pause (a script, a queued key) tries nothing.
            QMetaObject::invokeMethod(prompt.BB_OK, "click");
            // Still a single message, so the second press was not counted as another wrong try.
            clickIgnored = m_app->script.messageTexts() == QStringList{kWrong};
            const bool waited = QTest::qWaitFor([&] { return !prompt.waiting(); });
            enabledAfter = active && waited && prompt.E_password->isEnabled() && prompt.BB_OK->isEnabled() &&
                           QApplication::focusWidget() == prompt.E_password;
            prompt.E_password->setText(QStringLiteral("Kanri1"));
            prompt.BB_OK->click();
            return prompt.result();
        });
        const bool passed = m_app->window->PASSWORD_CHK();
        // Restored before the first assertion, since a failing QVERIFY returns at once and would
        // leave 200 ms in force for whatever runs next.
        WrongPasswordDelay::setDuration(std::chrono::milliseconds(0));
        QVERIFY(passed);
        QVERIFY(disabledWhileWaiting);
        QVERIFY(eventsFlowed);
        QVERIFY(clickIgnored);
        QVERIFY(enabledAfter);
        QCOMPARE(m_app->script.messageTexts(), QStringList{kWrong});
    }

private:
    // Stores the plain password and makes the program reread it. An empty password is written as
    // NULL and must read back as empty text. A mismatch marks the test as failed but returns from
    // this helper only.
    void setStoredPassword(const QString &password)
    {
        m_db->exec(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = :P"),
                   {{QStringLiteral("P"), password.isEmpty() ? QVariant() : QVariant(password)}});
        m_app->modules->DM_db_lookup.reloadCompany();
        QCOMPARE(m_app->modules->DM_db_lookup.kanriPassword(), password);
    }

    // Declared before m_app, so that even without cleanupTestCase() the application is destroyed
    // first.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<AppFixture> m_app;
};

QTEST_MAIN(tst_Password)
#include "tst_password.moc"
