#include "myapploader.h"

#include "myhomepagestate.h"

#include <QQmlApplicationEngine>
#include <QUrl>
#include <QVariant>

bool loadMyApp(QQmlApplicationEngine &engine, MyHomePageState &homeState)
{
    // Qt 6.4 does not yet look for modules under this prefix.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties(
        { { QStringLiteral("homeState"), QVariant::fromValue(&homeState) } });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Brenvo/Pakbon/MyApp.qml")));
    return !engine.rootObjects().isEmpty();
}
