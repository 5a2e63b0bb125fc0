#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTest>

#include <memory>
#include <optional>

class Desktop;

// The desktops the scenarios run on.
enum class DesktopName { X11, Sway, Gnome, Kde };

// What a suite does around its tests: starts each desktop once for them all, on first use, ends
// the program each test started, and keeps what a person needs to see why a test failed. A
// suite runs on one desktop of its own, or is a table of scenarios over several, whose rows each
// name theirs; BRENVO_E2E_DESKTOP (x11, sway, gnome or kde) has a run take one desktop's rows
// alone, so that ctest runs each desktop's apart, side by side. A desktop that cannot run on the
// machine skips its tests with a line saying why, where the desktop says so; any other failure
// to start fails them.
class DesktopSuite : public QObject
{
    Q_OBJECT

public:
    // One row of a scenario's table, or nothing where the run leaves its desktop out.
    class Row
    {
    public:
        explicit Row(QTestData *data)
            : _data(data)
        { }
        template<typename T> Row &operator<<(const T &value)
        {
            if (_data)
                *_data << value;
            return *this;
        }

    private:
        QTestData *_data;
    };

protected:
    // Whether the program a test started ends with the test, or goes on into the next.
    enum class Program { EndsWithEachTest, GoesOn };

    // A suite on one X11 desktop, which a member of the suite itself may be.
    explicit DesktopSuite(Desktop &desktop, Program program = Program::EndsWithEachTest);
    // A table of scenarios over these desktops.
    explicit DesktopSuite(const QList<DesktopName> &desktops);
    ~DesktopSuite() override;

    // The desktop of the test that runs.
    Desktop &desktop() const { return *_current; }
    // A new row on this desktop, tagged "<desktop>: <what>", where the run covers the desktop.
    static Row row(DesktopName desktop, const QString &what);
    // Starts what the suite adds to its desktop, once that has started; says why not where it
    // does not start.
    virtual QString startOnTheDesktop() { return QString(); }
    // What each test begins with, on its desktop: a test that fails here is kept for the record
    // as one that fails in itself.
    virtual void initTest() { }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

private:
    // The desktop that the running row's tag names, started where it has not been.
    void chooseTheRowsDesktop();
    // Starts the desktop once; says why not, and whether that only means it cannot run here.
    QString startOnce(DesktopName name, Desktop &desktop, bool *cannotRunHere);

    Desktop *_current = nullptr;
    Program _program = Program::EndsWithEachTest;
    std::optional<DesktopName> _only;
    QMap<DesktopName, std::shared_ptr<Desktop>> _desktops;
    QMap<DesktopName, QString> _failures;
    QMap<DesktopName, bool> _cannotRunHere;
};
