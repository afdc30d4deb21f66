#pragma once
// The destructor's place in the virtual table of an engine interface.
//
// On Linux the engine is built with GCC or Clang, whose C++ ABI (the Itanium
// rules) gives a virtual destructor two slots: one that destroys, one that
// destroys and deletes. On Windows the engine is built with MSVC, which gives
// it one slot, a deleting destructor taking a flags word, so every function
// declared after it sits one slot earlier than under the Itanium rules. A
// compiler with MSVC's ABI (MSVC, clang-cl) lays the tables out that way by
// itself. MinGW compilers follow the Itanium rules on Windows as well; for
// them an interface declares no virtual destructor and puts one function of
// MSVC's shape in its slot instead.
//
// AK_INTERFACE_DESTRUCTOR(Name, access) declares the destructor of interface
// Name with the given access. Write an access specifier after it.

#if defined(_WIN32) && !defined(_MSC_VER)

// MSVC's deleting destructor, bit 0 of the flags asking for the storage to be
// freed too. The engine ends a plug-in's objects through their Term and their
// storage belongs to its allocator, so it never calls this slot; the
// interfaces hold nothing to destroy, and the slot ends nothing and frees
// nothing.
#define AK_INTERFACE_DESTRUCTOR(Name, access)                                    \
public:                                                                          \
    virtual void* AkDeletingDestructor(unsigned int /*flags*/) { return this; } \
                                                                                 \
protected:                                                                       \
    ~Name() = default;

#else

#define AK_INTERFACE_DESTRUCTOR(Name, access) \
access:                                       \
    virtual ~Name() = default;

#endif
