#include "privatebus.h"

#include <QDir>
#include <QProcess>

QByteArray privateBusConfig(const QString &type, const QString &socket)
{
    return QStringLiteral(
               R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>%1</type>
  <listen>unix:path=%2</listen>
  %3
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)")
        .arg(type, socket,
             type == QLatin1String("session") ? QStringLiteral("<standard_session_servicedirs/>")
                                              : QString())
        .toUtf8();
}

void keepOutputForTheRecord(QProcess &process, const QString &name)
{
    QDir().mkpath(QStringLiteral(BRENVO_E2E_OUTPUT_DIR));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QStringLiteral(BRENVO_E2E_OUTPUT_DIR "/%1.log").arg(name),
                                  QIODevice::Append);
}
