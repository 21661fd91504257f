// One library loaded at run time by its path, for the in-process encoders
// whose libraries the preferences name. The library's folder is the current
// folder while it loads (its initialisation may open files beside it).
#pragma once

class CDllModule {
public:
    CDllModule() = default;
    ~CDllModule() { Free(); }
    CDllModule(const CDllModule&) = delete;
    CDllModule& operator=(const CDllModule&) = delete;

    // The module, or null when it cannot be loaded. A holder that holds one
    // returns it without loading again, whatever the path.
    void* Load(const char* path);
    void* GetProc(const char* name) const;
    void Free();

private:
    void* module_ = nullptr;
};
