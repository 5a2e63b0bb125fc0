#include <QImage>
#include <QPixmap>
#include <QTest>

#include <deferredicon.h>

// An icon made on first use: nothing is made before the icon is drawn, and it is made once for
// the icon and every copy of it.
class TestDeferredIcon : public QObject
{
    Q_OBJECT

private:
    static QPixmap filled(int size, Qt::GlobalColor colour)
    {
        QPixmap pixmap(size, size);
        pixmap.fill(colour);
        return pixmap;
    }

private slots:
    void isMadeOnceWhenFirstUsed()
    {
        int made = 0;
        const QIcon icon = deferredIcon([&] {
            ++made;
            return QIcon(filled(16, Qt::red));
        });
        // A copy that is changed gets an engine of its own, before anything is made.
        QIcon copy = icon;
        copy.addPixmap(filled(32, Qt::blue));
        QVERIFY2(!icon.isNull() && made == 0, "Setting the icon should make nothing yet.");

        QCOMPARE(icon.availableSizes(), QList<QSize> { QSize(16, 16) });
        QCOMPARE(icon.pixmap(16).toImage().pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(copy.pixmap(16).toImage().pixelColor(0, 0), QColor(Qt::red));
        QVERIFY2(made == 1, qPrintable(QStringLiteral("The icon was made %1 times").arg(made)));
    }
};

QTEST_MAIN(TestDeferredIcon)
#include "tst_deferredicon.moc"
