/*
 * Checks the label text for function keys: the command's text, an ASCII blank and the key name in
 * full-width brackets, with an ideographic space at each end in the tool bar form.
 */
#include "functionkeycaption.h"

#include <QtTest>

class tst_FunctionKeyCaption : public QObject
{
    Q_OBJECT

private slots:
    void captions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("caption");
        QTest::newRow("register") << "登録" << int(Qt::Key_F11) << "登録 ［F11］";
        QTest::newRow("cancel") << "中止" << int(Qt::Key_F12) << "中止 ［F12］";
        QTest::newRow("new") << "新規" << int(Qt::Key_F1) << "新規 ［F1］";
        QTest::newRow("close") << "閉じる" << int(Qt::Key_F12) << "閉じる ［F12］";
    }

    void captions()
    {
        // Runs once for each row of captions_data(). The key travels through the table as an int
        // and becomes a Qt::Key again for the call.
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(QString, caption);
        QCOMPARE(FunctionKeyCaption::caption(text, Qt::Key(key)), caption);
        // Full-width brackets, an ASCII blank before them.
        QVERIFY(caption.contains(QChar(0xFF3B)) && caption.contains(QChar(0xFF3D)));
    }

    void toolBarCaptionsArePaddedWithIdeographicSpaces()
    {
        const QString caption = FunctionKeyCaption::toolBarCaption(QStringLiteral("出勤"), Qt::Key_F1);
        QCOMPARE(caption, QStringLiteral("\u3000出勤 ［F1］\u3000"));
        // U+3000 is a single QChar, so front() and back() each see a whole pad character.
        QCOMPARE(caption.front(), QChar(0x3000));
        QCOMPARE(caption.back(), QChar(0x3000));
        QCOMPARE(FunctionKeyCaption::toolBarCaption(QStringLiteral("退勤"), Qt::Key_F2),
                 QStringLiteral("\u3000退勤 ［F2］\u3000"));
    }
};

// A QCoreApplication is enough here, since the tests handle text only and open no window.
QTEST_GUILESS_MAIN(tst_FunctionKeyCaption)
#include "tst_functionkeycaption.moc"
