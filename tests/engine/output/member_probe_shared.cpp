// The storage tests' generic views of every member of the data model, which the read-write-read
// tests compare member by member.
#include "engine/storage/member_probe.cpp"
