#pragma once

class MyHomePageState;
class QQmlApplicationEngine;

// Shows the application window on the engine, with the home screen working on homeState.
// Returns false when the window could not be made; the engine has said why.
bool loadMyApp(QQmlApplicationEngine &engine, MyHomePageState &homeState);
