import QtQuick
import QtQuick.Controls.Material
import Brenvo.Field

// A Material single-line text field on LineInput, which stays quick with the text of
// thousands of files where the stock TextField takes seconds.
FocusScope {
    id: field

    property alias text: input.text
    property string placeholderText

    signal textEdited

    implicitWidth: 120
    implicitHeight: input.implicitHeight + 24

    LineInput {
        id: input

        objectName: "selectionInput"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 8
        height: implicitHeight
        focus: true
        font.pixelSize: 16
        color: Material.foreground
        cursorColor: Material.accentColor
        selectionColor: Material.accentColor
        selectedTextColor: Material.primaryHighlightedTextColor
        Accessible.role: Accessible.EditableText
        Accessible.name: field.placeholderText
        onTextEdited: field.textEdited()
    }

    Text {
        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        text: field.placeholderText
        font: input.font
        color: Material.hintTextColor
        elide: Text.ElideRight
        visible: input.text.length === 0
    }

    Rectangle {
        y: field.height - height - 8
        width: field.width
        height: input.activeFocus || hover.hovered ? 2 : 1
        color: input.activeFocus ? Material.accentColor
                                 : hover.hovered ? Material.primaryTextColor
                                                 : Material.hintTextColor
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.IBeamCursor
    }
}
