#pragma once

// The lifecycle every level object, commander and base item answers. The game itself
// calls only OnInit and OnGame_Win; the other seven exist so every implementer has the
// same shape, and do nothing unless a class overrides them.
class IGameEvent {
public:
    virtual ~IGameEvent() = default;
    virtual void OnInit() {}
    virtual void OnGame_Start() {}
    virtual void OnGame_Win() {}
    virtual void OnGame_Fail() {}
    virtual void OnGame_Pause() {}
    virtual void OnGame_Resume() {}
    virtual void OnGame_Restart() {}
    virtual void OnGame_NextLevel() {}
    virtual void OnDestroyObj() {}
};
