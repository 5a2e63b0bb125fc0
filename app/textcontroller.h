#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The text behind the selection field: what the user typed or the last selection wrote.
class TextController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home screen's state owns its text controller.")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    using QObject::QObject;

    QString text() const { return _text; }
    void setText(const QString &text);

signals:
    void textChanged();

private:
    QString _text;
};
