#include "myapploader.h"

#include "myhomepagestate.h"
#include "pushbuttonaccessible.h"

#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>
#include <QVariant>

// The home screen's field comes from a module of its own, linked in statically.
Q_IMPORT_QML_PLUGIN(Brenvo_FieldPlugin)

bool loadMyApp(QQmlApplicationEngine &engine, MyHomePageState &homeState)
{
    // Qt Quick's software renderer draws this small window sooner and in less than half the
    // memory of the OpenGL one, which on machines without a GPU runs on a software rasteriser.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    PushButtonAccessible::install();

    // Qt 6.4 does not yet look for modules under this prefix.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties(
        { { QStringLiteral("homeState"), QVariant::fromValue(&homeState) } });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Brenvo/Pakbon/MyApp.qml")));
    return !engine.rootObjects().isEmpty();
}
