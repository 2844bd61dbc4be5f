// The floor that the scan's walk is measured against: every directory opened relative to its
// parent (openat, O_NOFOLLOW), listed with getdents64, every entry examined with fstatat, the
// entries of a wide directory examined in batches by whichever thread is free, one shared work
// stack, no output but the totals. Nothing else: no names kept, no order, no records.
//
//   bare_walk THREADS DIR
//
// Prints "directories files apparent-bytes disk-bytes" when done.
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

enum { batch_names = 1024, name_bytes = 256 * 64 };

// An open directory shared by the work items below it; closed by the last one.
struct dir_ref {
    int fd;
    atomic_int refs;
};

// One work item: a directory to list (parent and name) or a batch of names to examine.
struct item {
    struct item* next;
    struct dir_ref* dir; // the parent of `name`, or the directory of the batch
    int count;           // 0: list the directory `names`; otherwise names in the batch
    size_t used;
    char names[];
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t ready = PTHREAD_COND_INITIALIZER;
static struct item* stack;
static long busy; // items taken and not yet done, plus items on the stack
static atomic_long directories, files, apparent, disk;

static void release(struct dir_ref* dir) {
    if (atomic_fetch_sub(&dir->refs, 1) == 1) {
        close(dir->fd);
        free(dir);
    }
}

static void push(struct item* it) {
    pthread_mutex_lock(&lock);
    it->next = stack;
    stack = it;
    ++busy;
    pthread_cond_signal(&ready);
    pthread_mutex_unlock(&lock);
}

static struct item* new_item(struct dir_ref* dir, size_t bytes) {
    struct item* it = malloc(sizeof *it + bytes);
    it->dir = dir;
    it->count = 0;
    it->used = 0;
    atomic_fetch_add(&dir->refs, 1);
    return it;
}

// Examines the names of a batch; directories among them become items of their own.
static void examine(struct dir_ref* dir, const char* names, int count) {
    long f = 0, a = 0, d = 0;
    for (int i = 0; i < count; ++i) {
        struct stat st;
        if (fstatat(dir->fd, names, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(st.st_mode)) {
                const size_t n = strlen(names) + 1;
                struct item* child = new_item(dir, n);
                memcpy(child->names, names, n);
                push(child);
            } else {
                ++f;
                a += st.st_size;
            }
            d += st.st_blocks * 512;
        }
        names += strlen(names) + 1;
    }
    atomic_fetch_add(&files, f);
    atomic_fetch_add(&apparent, a);
    atomic_fetch_add(&disk, d);
}

static void list(struct dir_ref* parent, const char* name) {
    const int fd = openat(parent->fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    atomic_fetch_add(&directories, 1);
    struct dir_ref* dir = malloc(sizeof *dir);
    dir->fd = fd;
    atomic_init(&dir->refs, 1);
    char buffer[32768] __attribute__((aligned(8)));
    struct item* batch = new_item(dir, name_bytes);
    long n;
    while ((n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
        for (long off = 0; off < n;) {
            const unsigned short reclen = *(unsigned short*)(buffer + off + 16);
            const char* raw = buffer + off + 19;
            off += reclen;
            if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0))) {
                continue;
            }
            const size_t len = strlen(raw) + 1;
            if (batch->count == batch_names || batch->used + len > name_bytes) {
                batch->next = NULL;
                push(batch); // another thread examines it
                batch = new_item(dir, name_bytes);
            }
            memcpy(batch->names + batch->used, raw, len);
            batch->used += len;
            ++batch->count;
        }
    }
    examine(dir, batch->names, batch->count);
    release(dir);
    free(batch);
    release(dir);
}

static void* work(void* unused) {
    (void)unused;
    while (1) {
        pthread_mutex_lock(&lock);
        while (stack == NULL && busy > 0) {
            pthread_cond_wait(&ready, &lock);
        }
        if (stack == NULL) {
            pthread_mutex_unlock(&lock);
            return NULL;
        }
        struct item* it = stack;
        stack = it->next;
        pthread_mutex_unlock(&lock);
        if (it->count == 0) {
            list(it->dir, it->names);
        } else {
            examine(it->dir, it->names, it->count);
        }
        release(it->dir);
        free(it);
        pthread_mutex_lock(&lock);
        if (--busy == 0) {
            pthread_cond_broadcast(&ready);
        }
        pthread_mutex_unlock(&lock);
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: bare_walk THREADS DIR\n");
        return 2;
    }
    const int threads = atoi(argv[1]) > 0 ? atoi(argv[1]) : 1;
    struct dir_ref* top = malloc(sizeof *top);
    top->fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    atomic_init(&top->refs, 1);
    struct item* start = new_item(top, strlen(argv[2]) + 1);
    strcpy(start->names, argv[2]);
    release(top);
    push(start);
    pthread_t* pool = malloc(sizeof(pthread_t) * (size_t)threads);
    for (int i = 0; i < threads; ++i) {
        pthread_create(&pool[i], NULL, work, NULL);
    }
    for (int i = 0; i < threads; ++i) {
        pthread_join(pool[i], NULL);
    }
    printf("%ld %ld %ld %ld\n", atomic_load(&directories), atomic_load(&files),
           atomic_load(&apparent), atomic_load(&disk));
    return 0;
}
