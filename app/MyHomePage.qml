import QtQuick
import QtQuick.Controls.Material
import Brenvo.Pakbon
import Brenvo.Field

// The home screen: the selection field and the button that fills it, centred below the app bar.
Page {
    id: page

    required property MyHomePageState homeState

    // As on every desktop, a new window gives its first control the keyboard focus.
    focus: true
    // The page is only the window's body: its controls stand directly in the window, as in a
    // widget window, and no page tab is offered to choose.
    Accessible.ignored: true

    header: ToolBar {
        // The shadow of a raised bar is a layer effect that Qt Quick's software renderer
        // cannot draw, and it then drops the bar's background with it.
        Material.elevation: 0

        Label {
            objectName: "appBarTitle"
            anchors.fill: parent
            leftPadding: 16
            rightPadding: 16
            verticalAlignment: Text.AlignVCenter
            text: page.title
            elide: Text.ElideRight
            font.pixelSize: 20
            font.weight: Font.Medium
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: 8

        SelectionField {
            objectName: "selectionField"
            focus: true
            width: 200
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: "De files"
            runSeparator: ", "
            text: page.homeState.controller.text
            onTextEdited: page.homeState.controller.text = text
        }

        Button {
            id: chooseButton

            // How strongly the primary colour shows through the button's background.
            readonly property real overlay: down ? 0.16 : visualFocus ? 0.12 : hovered ? 0.08 : 0

            // Heard as a QPushButton's shortcut: see PushButtonAccessible.
            readonly property Shortcut shortcut: openShortcut

            objectName: "chooseButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Kies de files"
            Accessible.name: text
            flat: true
            font.capitalization: Font.MixedCase
            // Tab reaches the button on every platform, macOS included.
            focusPolicy: Qt.StrongFocus
            Material.foreground: Material.primary
            ToolTip.text: openShortcut.nativeText
            ToolTip.visible: hovered
            ToolTip.delay: 700
            onClicked: page.homeState.ON_SelectSpreadsheet(page.Window.window)

            // Material draws hover, focus and press as a ripple that the software renderer
            // leaves out; this overlay of the primary colour shows them in its stead.
            background: Rectangle {
                implicitWidth: 64
                implicitHeight: chooseButton.Material.buttonHeight
                radius: 2
                color: Qt.rgba(chooseButton.Material.primary.r, chooseButton.Material.primary.g,
                               chooseButton.Material.primary.b, chooseButton.overlay)
            }
        }
    }

    Shortcut {
        id: openShortcut

        // StandardKey.Open's first binding, the one QPushButton takes: newer Qt gives
        // StandardKey.Open more than one, and Shortcut then warns that it binds only one.
        sequence: "Ctrl+O"
        onActivated: page.homeState.ON_SelectSpreadsheet(page.Window.window)
    }

    // Shows over the body that a drag of spreadsheets will be taken.
    Rectangle {
        objectName: "dropHighlight"
        anchors.fill: parent
        visible: dropArea.containsDrag
        color: Qt.rgba(page.Material.primary.r, page.Material.primary.g, page.Material.primary.b,
                       0.08)
        border.color: page.Material.primary
        border.width: 2
    }

    // Spreadsheets dropped anywhere on the window are chosen as if in the dialog.
    DropArea {
        id: dropArea

        parent: page
        anchors.fill: parent
        keys: ["text/uri-list", "application/vnd.portal.filetransfer"]
        // Copy, never move, on every step of the drag: the files stay where they are.
        onEntered: drag => {
            if (page.homeState.acceptsDrop(drag.getDataAsArrayBuffer("text/uri-list"), drag.urls,
                                           drag.getDataAsArrayBuffer(
                                               "application/vnd.portal.filetransfer")))
                drag.accept(Qt.CopyAction);
            else
                drag.accepted = false;
        }
        onPositionChanged: drag => drag.accept(Qt.CopyAction)
        onDropped: drop => {
            if (page.homeState.ON_DropSpreadsheets(drop.getDataAsArrayBuffer("text/uri-list"),
                                                   drop.urls, drop.getDataAsArrayBuffer(
                                                       "application/vnd.portal.filetransfer")))
                drop.accept(Qt.CopyAction);
        }
    }
}
