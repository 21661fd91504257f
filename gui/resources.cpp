/*
 * Collects resource tables as lists of pointers and searches them by id, while window classes are
 * copied in and found by name. The program's module fills itself with the built-in tables on first
 * use, so tables added later are searched before them.
 */
#include "gui/resources.h"

#include <cstring>
#include <mutex>

void AddGuiResources(CResourceModule& module);  // builtin_resources.cpp

namespace {

// Stores addresses, not copies, so the tables passed in must outlive the module.
template <typename T>
void AddAll(std::vector<const T*>& to, std::span<const T> from) {
    for (const T& item : from) to.push_back(&item);
}

// Later additions win, so a library can replace a template it owns.
template <typename T>
const T* FindById(const std::vector<const T*>& in, int32_t id) {
    for (auto it = in.rbegin(); it != in.rend(); ++it)
        if ((*it)->id == id) return *it;
    return nullptr;
}

}  // namespace

void CResourceModule::AddDialogs(std::span<const DialogTemplate> dialogs) { AddAll(dialogs_, dialogs); }
void CResourceModule::AddMenus(std::span<const MenuTemplate> menus) { AddAll(menus_, menus); }
void CResourceModule::AddAccelerators(std::span<const AcceleratorTable> tables) { AddAll(accelerators_, tables); }
void CResourceModule::AddImages(std::span<const ImageResource> images) { AddAll(images_, images); }

const DialogTemplate* CResourceModule::FindDialog(int32_t id) const { return FindById(dialogs_, id); }
const MenuTemplate* CResourceModule::FindMenu(int32_t id) const { return FindById(menus_, id); }
const AcceleratorTable* CResourceModule::FindAccelerators(int32_t id) const { return FindById(accelerators_, id); }
const ImageResource* CResourceModule::FindImage(int32_t id) const { return FindById(images_, id); }

bool CResourceModule::RegisterClass(const WindowClass& windowClass) {
    if (!windowClass.name || !*windowClass.name) return false;
    // A known name counts as success, but the new definition is dropped.
    if (FindClass(windowClass.name)) return true;
    classNames_.emplace_back(windowClass.name);
    // Appending to a deque does not move its elements, so the name pointers and the results of
    // FindClass stay valid as more classes are registered.
    WindowClass& stored = classes_.emplace_back(windowClass);
    stored.name = classNames_.back().c_str();
    return true;
}

const WindowClass* CResourceModule::FindClass(const char* name) const {
    if (!name) return nullptr;
    for (const WindowClass& c : classes_)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

CResourceModule& ProgramModule() {
    static CResourceModule module;
    static std::once_flag added;
    // Callers on other threads wait here until the tables are in. AddGuiResources gets the module
    // as an argument, since calling ProgramModule from inside it would re-enter call_once.
    std::call_once(added, [] { AddGuiResources(module); });
    return module;
}
