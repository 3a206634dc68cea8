// The storage tests' generic views of every member of the data model, with which the tests of
// tabs compare the job a control file gives member by member.
#include "engine/storage/member_probe.cpp"
