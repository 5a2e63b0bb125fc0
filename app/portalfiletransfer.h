#pragma once

#include "filetransfer.h"

#include <QObject>

// The file transfer portal of the desktop's document portal (org.freedesktop.portal.Documents),
// inside a Flatpak sandbox.
class PortalFileTransfer final : public QObject, public FileTransfer
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool sandboxed() const override;
    void retrieve(const QString &key, Retrieved retrieved, Refused refused) override;
};
