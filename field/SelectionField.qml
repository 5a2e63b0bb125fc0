import QtQuick
import QtQuick.Controls.Material
import Brenvo.Field

// A Material single-line text field on LineInput, which stays quick with the text of
// thousands of files where the stock TextField takes seconds.
FocusScope {
    id: field

    property alias text: input.text
    property alias runSeparator: input.runSeparator
    property string placeholderText

    signal textEdited

    implicitWidth: 120
    implicitHeight: input.implicitHeight + 24

    // A menu item with its shortcut, as the platform writes it, at the right.
    component EditMenuItem: MenuItem {
        id: item

        required property string shortcut

        TextMetrics {
            id: shortcutMetrics

            font: item.font
            text: item.shortcut
        }

        contentItem: Label {
            text: item.text
            font: item.font
            color: item.enabled ? item.Material.foreground : item.Material.hintTextColor
            verticalAlignment: Text.AlignVCenter
            rightPadding: shortcutMetrics.advanceWidth + 32

            Label {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: item.shortcut
                font: item.font
                color: item.Material.hintTextColor
            }
        }
    }

    // The whole box above the underline takes clicks; the text stays where it was.
    LineInput {
        id: input

        objectName: "selectionInput"
        anchors.fill: parent
        anchors.bottomMargin: 8
        focus: true
        font.pixelSize: 16
        color: Material.foreground
        cursorColor: Material.accentColor
        selectionColor: Material.accentColor
        selectedTextColor: Material.primaryHighlightedTextColor
        Accessible.role: Accessible.EditableText
        Accessible.name: field.placeholderText
        onTextEdited: field.textEdited()
        onContextMenuRequested: position => editMenu.popup(input, position.x, position.y)
    }

    Text {
        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        text: field.placeholderText
        font: input.font
        color: Material.hintTextColor
        elide: Text.ElideRight
        visible: input.length === 0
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

    // The edit menu of the platform's own fields, in US English like the rest of Qt's texts.
    Menu {
        id: editMenu

        objectName: "editMenu"
        // The software renderer cannot draw the menu's shadow and would drop its background
        // with it: a flat sheet with a thin edge instead.
        Material.elevation: 0
        background: Rectangle {
            implicitWidth: 200
            implicitHeight: editMenu.Material.menuItemHeight
            radius: 2
            color: editMenu.Material.dialogColor
            border.color: editMenu.Material.dividerColor
        }

        EditMenuItem {
            text: "Undo"
            shortcut: input.shortcutText(LineInput.Undo)
            enabled: input.canUndo
            onTriggered: input.undo()
        }
        EditMenuItem {
            text: "Redo"
            shortcut: input.shortcutText(LineInput.Redo)
            enabled: input.canRedo
            onTriggered: input.redo()
        }
        MenuSeparator {}
        EditMenuItem {
            text: "Cut"
            shortcut: input.shortcutText(LineInput.Cut)
            enabled: input.selectionEnd > input.selectionStart
            onTriggered: input.cut()
        }
        EditMenuItem {
            text: "Copy"
            shortcut: input.shortcutText(LineInput.Copy)
            enabled: input.selectionEnd > input.selectionStart
            onTriggered: input.copy()
        }
        EditMenuItem {
            text: "Paste"
            shortcut: input.shortcutText(LineInput.Paste)
            enabled: input.canPaste
            onTriggered: input.paste()
        }
        EditMenuItem {
            text: "Delete"
            shortcut: input.shortcutText(LineInput.Delete)
            enabled: input.selectionEnd > input.selectionStart
            onTriggered: input.removeSelection()
        }
        MenuSeparator {}
        EditMenuItem {
            text: "Select All"
            shortcut: input.shortcutText(LineInput.SelectAll)
            enabled: input.selectionEnd - input.selectionStart < input.length
            onTriggered: input.selectAll()
        }
    }
}
