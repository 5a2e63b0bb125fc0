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

    // A row of the edit menu as QMenu draws it: compact, its mnemonic underlined and its
    // shortcut, as the platform writes it, at the right. As in QMenu, a row whose action does
    // not apply is dimmed, and the arrow keys pass over it.
    component EditMenuItem: MenuItem {
        id: item

        required property string shortcut
        required property bool available
        // The letter after "&" in the text, if any.
        readonly property string mnemonic: text.replace(/^[^&]*&?/, "").charAt(0)

        signal chosen

        enabled: available
        implicitHeight: 28
        topPadding: 0
        bottomPadding: 0
        onTriggered: chosen()

        // As in QMenu, the mnemonic's letter chooses the row while the menu is open; on a row
        // whose action does not apply, it leaves the menu open with no row current.
        Shortcut {
            sequence: item.mnemonic
            enabled: item.mnemonic !== "" && item.menu !== null && item.menu.visible
            onActivated: {
                if (item.available)
                    item.triggered();
                else
                    item.menu.currentIndex = -1;
            }
        }

        TextMetrics {
            id: shortcutMetrics

            font: item.font
            text: item.shortcut
        }

        contentItem: Label {
            text: item.text.replace(/&(.)/, "<u>$1</u>")
            textFormat: Text.StyledText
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

    component CompactSeparator: MenuSeparator {
        topPadding: 2
        bottomPadding: 2
    }

    // Under the text, as TextField's background: Qt Quick's software renderer leaves an opaque
    // item above redrawn text, such as the blinking cursor, unrepainted where it covers part
    // of a pixel, and so would thin the underline to 1 px wherever the field stands between
    // whole pixels.
    Rectangle {
        objectName: "underline"
        y: field.height - height - 8
        width: field.width
        height: input.activeFocus || hover.hovered ? 2 : 1
        color: input.activeFocus ? Material.accentColor
                                 : hover.hovered ? Material.primaryTextColor
                                                 : Material.hintTextColor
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
                implicitHeight: 28
                radius: 2
                color: editMenuSheet.Material.dialogColor
                border.color: editMenuSheet.Material.dividerColor
            }

            // The first or last row whose action applies, as the arrow keys find it; -1 if none.
            function usableRow(last: bool): int {
                for (let n = 0; n < count; ++n) {
                    const index = last ? count - 1 - n : n;
                    const row = itemAt(index);
                    if (row && row.enabled && row.activeFocusOnTab)
                        return index;
                }
                return -1;
            }

            // With no row current, as in a fresh menu, QMenu makes the last row current on Up
            // and the first on Enter; Qt 6.4's Menu does neither.
            Shortcut {
                sequence: "Up"
                enabled: editMenuSheet.visible && editMenuSheet.currentIndex < 0
                onActivated: editMenuSheet.currentIndex = editMenuSheet.usableRow(true)
            }
            Shortcut {
                sequences: ["Return", "Enter"]
                enabled: editMenuSheet.visible && editMenuSheet.currentIndex < 0
                onActivated: editMenuSheet.currentIndex = editMenuSheet.usableRow(false)
            }

            EditMenuItem {
                text: "&Undo"
                shortcut: editMenuSheet.target.shortcutText(LineInput.Undo)
                available: editMenuSheet.target.canUndo
                onChosen: editMenuSheet.target.undo()
            }
            EditMenuItem {
                text: "&Redo"
                shortcut: editMenuSheet.target.shortcutText(LineInput.Redo)
                available: editMenuSheet.target.canRedo
                onChosen: editMenuSheet.target.redo()
            }
            CompactSeparator {}
            EditMenuItem {
                text: "Cu&t"
                shortcut: editMenuSheet.target.shortcutText(LineInput.Cut)
                available: editMenuSheet.target.selectionEnd > editMenuSheet.target.selectionStart
                onChosen: editMenuSheet.target.cut()
            }
            EditMenuItem {
                text: "&Copy"
                shortcut: editMenuSheet.target.shortcutText(LineInput.Copy)
                available: editMenuSheet.target.selectionEnd > editMenuSheet.target.selectionStart
                onChosen: editMenuSheet.target.copy()
            }
            EditMenuItem {
                text: "&Paste"
                shortcut: editMenuSheet.target.shortcutText(LineInput.Paste)
                available: editMenuSheet.target.canPaste
                onChosen: editMenuSheet.target.paste()
            }
            // QLineEdit's menu shows no key for Delete.
            EditMenuItem {
                text: "Delete"
                shortcut: ""
                available: editMenuSheet.target.selectionEnd > editMenuSheet.target.selectionStart
                onChosen: editMenuSheet.target.removeSelection()
            }
            CompactSeparator {}
            EditMenuItem {
                text: "Select All"
                shortcut: editMenuSheet.target.shortcutText(LineInput.SelectAll)
                available: editMenuSheet.target.selectionEnd - editMenuSheet.target.selectionStart < editMenuSheet.target.length
                onChosen: editMenuSheet.target.selectAll()
            }
        }
    }
}
