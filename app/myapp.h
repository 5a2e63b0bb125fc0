#pragma once

#include <memory>

class MyHomePage;
class MyHomePageState;

// The application frame: one window, titled "Brenvo - pakbon", that shows the home screen on the
// given state for the whole run, in a light palette from the Blue swatch whatever the system's
// appearance, with Qt's own texts in US English. One is made, in main; it holds nothing but the
// window it shows.
class MyApp
{
public:
    explicit MyApp(MyHomePageState &homeState);
    ~MyApp();
    MyApp(const MyApp &) = delete;
    MyApp &operator=(const MyApp &) = delete;

    MyHomePage &homePage() const { return *_homePage; }

private:
    std::unique_ptr<MyHomePage> _homePage;
};
