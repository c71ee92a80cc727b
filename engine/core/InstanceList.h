#pragma once
// The live (or enabled) objects of one class, for the classes the engine walks each frame
// (cameras, lights, renderers, canvases). Main thread only.
//
//   class Light : public Component {
//       InstanceList<Light>::Entry listed_{this}; // listed from construction to destruction
//   };
//   for (Light* l : InstanceList<Light>::all()) ...
//
// A class listed only while enabled calls add() in onEnable and remove() in onDisable instead.

#include <algorithm>
#include <vector>

namespace bv {

template <class T> class InstanceList {
public:
    static const std::vector<T*>& all() { return list(); }
    static void add(T* object) { list().push_back(object); }
    static void remove(T* object) { std::erase(list(), object); }

    // A member of T that lists its object for the object's whole life.
    class Entry {
    public:
        explicit Entry(T* object) : object_(object) { add(object); }
        ~Entry() { remove(object_); }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        T* object_;
    };

private:
    static std::vector<T*>& list() {
        static std::vector<T*> objects;
        return objects;
    }
};

} // namespace bv
