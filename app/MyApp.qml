import QtQuick
import QtQuick.Controls.Material
import Brenvo.Pakbon

// The application frame: one light Material window showing the home screen for the whole run.
ApplicationWindow {
    id: window

    required property MyHomePageState homeState

    title: "Brenvo - pakbon"
    width: 800
    height: 600
    minimumWidth: 360
    minimumHeight: 160
    visible: true

    // Light in both system appearances; the Blue swatch colours the accents as well.
    Material.theme: Material.Light
    Material.primary: Material.Blue
    Material.accent: Material.Blue

    MyHomePage {
        anchors.fill: parent
        title: window.title
        homeState: window.homeState
    }
}
