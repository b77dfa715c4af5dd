// Leak-checker settings for the test programs above the core in sanitizer
// builds (the core's programs collect after each test and need none).
#if defined(__SANITIZE_ADDRESS__)
// Structs, methods, weak references, exception structs and their variables are released only
// by the collector, and many of these tests run no collection: what they hold
// at exit is not reported.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:ZVObjectBase::Alloc\n"
           "leak:ZVObjectBase::InternalGetZVVar\n"
           "leak:ZVObjectBase::AddWeakReference\n"
           "leak:ZVSetScriptRef\n"
           "leak:CreateWeakRef\n"
           "leak:ZVBuildExceptionStruct\n"
           "leak:Code_CreateStatic\n"
           // Freed locals records wait on the struct free list and come back as structs.
           "leak:ZVAllocLocalStackNew\n"
           "leak:CreateProperty\n"
           "leak:ARRAY_RefAlloc\n"
           "leak:ARRAY_Grow\n"
           "leak:GCObjectMap\n"
           // A time source's callback proxy is the collector's to free.
           "leak:CConfigurableTimeSource::AttachCallback\n"
           // So is a container's proxy once the container detached it.
           "leak:DS_GCProxy::operator new\n"
           // Curve channels and points read from a rollback state are the
           // collector's, as every channel and point is.
           "leak:Rollback::InstanceDeserializingContext::Deserialize\n";
}
#endif
