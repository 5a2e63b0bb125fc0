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
        onContextMenuRequested: position => {
            if (!editMenu.sheet)
                editMenu.sheet = editMenu.sheetComponent.createObject(field, { target: input });
            editMenu.sheet.popup(input, position.x, position.y);
        }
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
    // Made when first asked for: the window's first frame need not wait for it.
    QtObject {
        id: editMenu

        property Menu sheet
        readonly property Component sheetComponent: Menu {
            id: editMenuSheet

            required property LineInput target

            objectName: "editMenu"
            // The software renderer cannot draw the menu's shadow and would drop its background
            // with it: a flat sheet with a thin edge instead.
            Material.elevation: 0
            background: Rectangle {
                implicitWidth: 200
                implicitHeight: editMenuSheet.Material.menuItemHeight
                radius: 2
                color: editMenuSheet.Material.dialogColor
                border.color: editMenuSheet.Material.dividerColor
            }

            EditMenuItem {
                text: "Undo"
                shortcut: editMenuSheet.target.shortcutText(LineInput.Undo)
                enabled: editMenuSheet.target.canUndo
                onTriggered: editMenuSheet.target.undo()
            }
            EditMenuItem {
                text: "Redo"
                shortcut: editMenuSheet.target.shortcutText(LineInput.Redo)
                enabled: editMenuSheet.target.canRedo
                onTriggered: editMenuSheet.target.redo()
            }
            MenuSeparator {}
            EditMenuItem {
                text: "Cut"
                shortcut: editMenuSheet.target.shortcutText(LineInput.Cut)
                enabled: editMenuSheet.target.selectionEnd > editMenuSheet.target.selectionStart
                onTriggered: editMenuSheet.target.cut()
            }
            EditMenuItem {
                text: "Copy"
                shortcut: editMenuSheet.target.shortcutText(LineInput.Copy)
                enabled: editMenuSheet.target.selectionEnd > editMenuSheet.target.selectionStart
                onTriggered: editMenuSheet.target.copy()
            }
            EditMenuItem {
                text: "Paste"
                shortcut: editMenuSheet.target.shortcutText(LineInput.Paste)
                enabled: editMenuSheet.target.canPaste
                onTriggered: editMenuSheet.target.paste()
            }
            EditMenuItem {
                text: "Delete"
                shortcut: editMenuSheet.target.shortcutText(LineInput.Delete)
                enabled: editMenuSheet.target.selectionEnd > editMenuSheet.target.selectionStart
                onTriggered: editMenuSheet.target.removeSelection()
            }
            MenuSeparator {}
            EditMenuItem {
                text: "Select All"
                shortcut: editMenuSheet.target.shortcutText(LineInput.SelectAll)
                enabled: editMenuSheet.target.selectionEnd - editMenuSheet.target.selectionStart < editMenuSheet.target.length
                onTriggered: editMenuSheet.target.selectAll()
            }
        }
    }
}
