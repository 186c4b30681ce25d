// The scripted mod provider's slots: each logs its call, then answers from
// the tables and the script the test set up.
#include "tests/launcher/mods/test_mod_provider.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

// Opening is permanent: a wait that starts after the release passes straight through, so the test
// need not time the two. The flag is set under the mutex so that a waiter cannot miss the change
// between testing it and going to sleep.
void TestGate::release() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    cv.notify_all();
}

// Runs on the held thread. It first announces its arrival for wait_entered, then blocks until
// release. Both kinds of waiter share one condition variable, so notify_all is needed to be sure
// the right one wakes.
void TestGate::wait() {
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [this] { return open; });
}

// Lets a test continue only once the call is really held at the gate, with no need for a sleep.
void TestGate::wait_entered() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [this] { return entered; });
}

namespace {

TestModProvider* self(void* u) { return static_cast<TestModProvider*>(u); }

// Building a std::string from a null pointer is undefined, so null becomes visible text. A test
// can then tell a null argument from an empty one in the log.
std::string text(const char* s) { return s ? s : "(null)"; }

// Joins the ids into a lookup key such as "pkg/feat". An empty second part gives "pkg/", while a
// null one gives "pkg/(null)", so the two find different table rows.
std::string key(const char* a, const char* b) { return text(a) + "/" + text(b); }

// A missing table or an index out of range answers 0 and leaves out untouched. The row is copied
// byte by byte, which suits only plain structs without owning members.
template <class R>
int fill(const std::vector<R>* rows, int index, R* out) {
    if (!rows || index < 0 || index >= int(rows->size())) return 0;
    std::memcpy(out, &(*rows)[size_t(index)], sizeof *out);
    return 1;
}

// Looks up without operator[], which would insert an empty entry for each unknown key. The pointer
// leads into the map itself, so nothing is copied.
template <class R>
const std::vector<R>* find(const std::map<std::string, std::vector<R>>& m, const std::string& k) {
    auto it = m.find(k);
    return it == m.end() ? nullptr : &it->second;
}

// The array size is deduced from the argument, so longer text is cut to fit and still terminated.
// Null writes an empty string.
template <size_t N>
void put(char (&out)[N], const char* s) {
    std::snprintf(out, N, "%s", s ? s : "");
}

// Runs the scripted outcome of a call that can throw; true = succeed.
bool outcome(TestModProvider* p, TestModOutcome o) {
    switch (o) {
    case TestModOutcome::ThrowStd: throw std::runtime_error(p->throw_text);
    // An int is thrown on purpose: a handler for std::exception does not catch it, so only a
    // catch-all handler will.
    case TestModOutcome::ThrowForeign: throw 7;
    case TestModOutcome::Fail: return false;
    case TestModOutcome::Succeed: break;
    }
    return true;
}

// The plan generation rises even when the scripted answer is a refusal.
int changed(TestModProvider* p) {
    ++p->plan_generation;
    return p->setter_answer;
}

}  // namespace

// Returns a copy made under the lock, so a test can walk the log while another thread is still
// adding to it.
std::vector<std::string> TestModProvider::calls() const {
    std::lock_guard<std::mutex> lock(log_mutex_);
    return calls_;
}

// Matches by prefix, so "commit" also counts commit_with_progress. Include the opening
// parenthesis, as in "commit(", to count a single slot.
int TestModProvider::count(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(log_mutex_);
    int n = 0;
    for (const std::string& c : calls_) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
}

void TestModProvider::log(const std::string& call) {
    std::lock_guard<std::mutex> lock(log_mutex_);
    calls_.push_back(call);
}

// The reference lets the test fill in more fields, but it points into a vector: adding another
// package may move the rows and leave it dangling.
ZindelLauncherCModPackage& TestModProvider::add_package(const char* id, const char* title) {
    packages.emplace_back();
    ZindelLauncherCModPackage& r = packages.back();
    std::memset(&r, 0, sizeof r);
    put(r.id, id);
    put(r.title, title);
    put(r.version, "1.0");
    r.enabled = 1;
    return r;
}

// Unlike a new package, a new feature starts disabled, because the memset leaves enabled at 0. The
// returned reference has the same short life as that of add_package.
ZindelLauncherCModFeature& TestModProvider::add_feature(const char* package_id, const char* id, const char* name) {
    features.emplace_back();
    ZindelLauncherCModFeature& r = features.back();
    std::memset(&r, 0, sizeof r);
    put(r.package_id, package_id);
    put(r.id, id);
    put(r.name, name);
    return r;
}

TestModProvider::TestModProvider() {
    ZindelLauncherCModProvider& t = table;
    // The lambdas capture nothing, so that they convert to plain function pointers, and reach the
    // provider through this pointer instead. It holds the object's address, so the provider must
    // stay where it was built.
    t.user = this;
    t.package_count = [](void* u) {
        self(u)->log("package_count()");
        return int(self(u)->packages.size());
    };
    t.get_package = [](void* u, int i, ZindelLauncherCModPackage* out) {
        self(u)->log("get_package(" + std::to_string(i) + ")");
        return fill(&self(u)->packages, i, out);
    };
    t.get_package_option = [](void* u, const char* pkg, int i, ZindelLauncherCModOption* out) {
        self(u)->log("get_package_option(" + text(pkg) + "," + std::to_string(i) + ")");
        // Package options share the map with feature options, under the key with an empty feature:
        // "pkg/" for the package, "pkg/feat" for a feature.
        return fill(find(self(u)->options, key(pkg, "")), i, out);
    };
    t.get_package_option_choice = [](void* u, const char* pkg, const char* opt, int i, ZindelLauncherCModChoice* out) {
        self(u)->log("get_package_option_choice(" + key(pkg, opt) + "," + std::to_string(i) + ")");
        // The empty feature part leaves two slashes here, so a package option's choices are stored
        // under "pkg//opt" and a feature's under "pkg/feat/opt".
        return fill(find(self(u)->choices, key(pkg, "") + "/" + text(opt)), i, out);
    };
    t.version_count = [](void* u, const char* pkg) {
        self(u)->log("version_count(" + text(pkg) + ")");
        auto* v = find(self(u)->versions, text(pkg));
        return v ? int(v->size()) : 0;
    };
    t.get_version = [](void* u, const char* pkg, int i, ZindelLauncherCModVersion* out) {
        self(u)->log("get_version(" + text(pkg) + "," + std::to_string(i) + ")");
        return fill(find(self(u)->versions, text(pkg)), i, out);
    };
    t.install_package = [](void* u, const char* path) {
        self(u)->log("install_package(" + text(path) + ")");
        return changed(self(u));
    };
    t.remove_package = [](void* u, const char* pkg, const char* version) {
        self(u)->log("remove_package(" + key(pkg, version) + ")");
        return changed(self(u));
    };
    t.set_package_enabled = [](void* u, const char* pkg, int on) {
        self(u)->log("set_package_enabled(" + text(pkg) + "," + std::to_string(on) + ")");
        return changed(self(u));
    };
    t.select_version = [](void* u, const char* pkg, const ZindelLauncherCModVersion* v) {
        // A null version is logged as "(null)" instead of being dereferenced.
        self(u)->log("select_version(" + text(pkg) + "," + text(v ? v->label : nullptr) + ")");
        return changed(self(u));
    };
    t.set_package_option = [](void* u, const char* pkg, const char* opt, const char* value) {
        self(u)->log("set_package_option(" + key(pkg, opt) + "," + text(value) + ")");
        return changed(self(u));
    };
    t.commit = [](void* u, const char* path) {
        TestModProvider* p = self(u);
        // Logged before the gate, so a test can see that the commit has begun while it is still
        // held. The scripted outcome, including a throw, comes only after the release.
        p->log("commit(" + text(path) + ")");
        if (p->hold_on_gate) p->gate.wait();
        return outcome(p, p->commit_outcome) ? 1 : 0;
    };
    t.last_error = [](void* u) -> const char* {
        TestModProvider* p = self(u);
        p->log("last_error()");
        // The pointer leads into the provider's own string and holds only until a test changes
        // that text.
        return p->null_last_error ? nullptr : p->last_error_text.c_str();
    };
    t.feature_count = [](void* u) {
        self(u)->log("feature_count()");
        return int(self(u)->features.size());
    };
    t.get_feature = [](void* u, int i, ZindelLauncherCModFeature* out) {
        self(u)->log("get_feature(" + std::to_string(i) + ")");
        return fill(&self(u)->features, i, out);
    };
    t.get_feature_option = [](void* u, const char* pkg, const char* feat, int i, ZindelLauncherCModOption* out) {
        self(u)->log("get_feature_option(" + key(pkg, feat) + "," + std::to_string(i) + ")");
        return fill(find(self(u)->options, key(pkg, feat)), i, out);
    };
    t.get_feature_option_choice = [](void* u, const char* pkg, const char* feat, const char* opt, int i,
                                     ZindelLauncherCModChoice* out) {
        self(u)->log("get_feature_option_choice(" + key(pkg, feat) + "/" + text(opt) + "," + std::to_string(i) + ")");
        return fill(find(self(u)->choices, key(pkg, feat) + "/" + text(opt)), i, out);
    };
    t.set_feature_enabled = [](void* u, const char* pkg, const char* feat, int on) {
        TestModProvider* p = self(u);
        p->log("set_feature_enabled(" + key(pkg, feat) + "," + std::to_string(on) + ")");
        // This is the one setter that also changes its table, so a later get_feature shows the new
        // state. The row changes even if the scripted answer is a refusal.
        for (ZindelLauncherCModFeature& f : p->features)
            if (text(pkg) == f.package_id && text(feat) == f.id) f.enabled = on;
        return changed(p);
    };
    t.set_feature_option = [](void* u, const char* pkg, const char* feat, const char* opt, const char* value) {
        self(u)->log("set_feature_option(" + key(pkg, feat) + "/" + text(opt) + "," + text(value) + ")");
        return changed(self(u));
    };
    t.validation_count = [](void* u, const char* pkg, const char* feat) {
        self(u)->log("validation_count(" + key(pkg, feat) + ")");
        auto* v = find(self(u)->findings, key(pkg, feat));
        return v ? int(v->size()) : 0;
    };
    t.get_validation_item = [](void* u, const char* pkg, const char* feat, int i, ZindelLauncherCModIssue* out) {
        self(u)->log("get_validation_item(" + key(pkg, feat) + "," + std::to_string(i) + ")");
        return fill(find(self(u)->findings, key(pkg, feat)), i, out);
    };
    t.package_extension = ".mvnpak";
    t.package_filter_label = "Morvane mod package (.mvnpak)";
    t.apply_match_mods = [](void* u, const char* path) {
        self(u)->log("apply_match_mods(" + text(path) + ")");
        return changed(self(u));
    };
    t.resource_count = [](void* u, const char* pkg, const char* feat) {
        self(u)->log("resource_count(" + key(pkg, feat) + ")");
        auto* v = find(self(u)->resources, key(pkg, feat));
        return v ? int(v->size()) : 0;
    };
    t.get_resource = [](void* u, const char* pkg, const char* feat, int i, ZindelLauncherCModResource* out) {
        self(u)->log("get_resource(" + key(pkg, feat) + "," + std::to_string(i) + ")");
        return fill(find(self(u)->resources, key(pkg, feat)), i, out);
    };
    t.set_resource_path = [](void* u, const char* pkg, const char* feat, const char* res, const char* path) {
        self(u)->log("set_resource_path(" + key(pkg, feat) + "/" + text(res) + "," + text(path) + ")");
        return changed(self(u));
    };
    t.load_error_count = [](void* u) {
        self(u)->log("load_error_count()");
        return int(self(u)->load_errors.size());
    };
    t.get_load_error = [](void* u, int i, ZindelLauncherCModIssue* out) {
        self(u)->log("get_load_error(" + std::to_string(i) + ")");
        return fill(&self(u)->load_errors, i, out);
    };
    t.locked = 0;
    t.async_commit = 1;
    t.prepare = [](void* u, const char* path) {
        TestModProvider* p = self(u);
        p->log("prepare(" + text(path) + ")");
        // Only the throwing outcomes matter here. The result is ignored, so Fail changes nothing;
        // a refusal is scripted through the answers below.
        outcome(p, p->prepare_outcome);
        if (p->prepare_answers.empty()) return p->prepare_default;
        // Queued answers are used once each, in order, and then the default applies. This lets a
        // test script a different answer for each successive call.
        int r = p->prepare_answers.front();
        p->prepare_answers.pop_front();
        return r;
    };
    t.plan_token = [](void* u) -> const void* {
        TestModProvider* p = self(u);
        p->log("plan_token()");
        // As in prepare, this is here for its throws; a Fail outcome still returns the token.
        outcome(p, p->token_outcome);
        return p->token();
    };
    t.set_feature_quick = [](void* u, const char* pkg, const char* feat, int show) {
        self(u)->log("set_feature_quick(" + key(pkg, feat) + "," + std::to_string(show) + ")");
        return changed(self(u));
    };
    // Plays the scripted steps, then the optional endless reporting, then the gate, and last the
    // outcome. A zero from the progress callback means stop. It is counted once and prevents any
    // further reports.
    t.commit_with_progress = [](void* u, const char* path, ZindelLauncherCModProgressFn progress, void* cookie) {
        TestModProvider* p = self(u);
        p->log("commit_with_progress(" + text(path) + ")");
        bool stopped = false;
        for (const auto& step : p->progress_steps) {
            if (!progress(cookie, step.first.c_str(), step.second)) {
                ++p->progress_answers_zero;
                stopped = true;
                break;
            }
        }
        // Repeats the last step every 2 ms until the callback answers 0. Nothing else ends this
        // loop, so a test that sets the flag must also request the stop.
        if (p->report_until_stopped && !stopped && !p->progress_steps.empty()) {
            const auto& last = p->progress_steps.back();
            while (progress(cookie, last.first.c_str(), last.second))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++p->progress_answers_zero;
            stopped = true;
        }
        if (p->hold_on_gate) {
            // The gate holds even a commit that has already been stopped, so the test has to
            // release it in either case.
            p->gate.wait();
            // The launcher may have asked to stop while the commit was held.
            if (!stopped && !progress(cookie, "finishing", 1.0f)) {
                ++p->progress_answers_zero;
                stopped = true;
            }
        }
        // The outcome runs before stopped is looked at, so a scripted throw still happens after a
        // stop. Without a throw, a stopped commit answers 0 even if it was set to succeed.
        return outcome(p, p->commit_outcome) && !stopped ? 1 : 0;
    };
    t.import_content = [](void* u, const char* pkg, const char* feat, const char* res, const char* path,
                          const char* content, ZindelLauncherCImportProgressFn progress, void* cookie, char* error,
                          int error_size) {
        TestModProvider* p = self(u);
        p->log("import_content(" + key(pkg, feat) + "/" + text(res) + "," + text(path) + "," + text(content) + ")");
        // The callback is optional, and its answer is ignored: this import cannot be stopped.
        if (progress) progress(cookie, "importing", 0.5f);
        // Success follows the same scripted answer as the setters, but the plan generation is not
        // raised here.
        if (p->setter_answer) return 1;
        // The message is cut to the caller's buffer and always terminated. With no buffer, only
        // the 0 reports the failure.
        if (error && error_size > 0) std::snprintf(error, size_t(error_size), "%s", p->last_error_text.c_str());
        return 0;
    };
    t.clear_mods_for_match = [](void* u, const char* path) {
        self(u)->log("clear_mods_for_match(" + text(path) + ")");
        return changed(self(u));
    };
}
