#include "kernel/skbuff.h"

#include "sim/base/faults.h"
#include "sim/base/heap.h"
#include "sim/base/stop.h"
#include "sim/kernel/network.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

namespace {

constexpr size_t headroom = 16;
constexpr size_t largest_buffer = size_t{1} << 20;

struct Buffer : sk_buff {
    std::shared_ptr<u8[]> bytes; // shared with clones
    bool queued = false;
};

// Never destroyed: what is left at exit is the fixture's to report, not the leak checker's.
auto& live = *new std::unordered_set<const sk_buff*>;

std::vector<sim::ReceivedFrame> received;
std::function<void(const sk_buff&)> receive_hook;

Buffer& buffer_of(sk_buff* skb)
{
    return *static_cast<Buffer*>(skb);
}

sk_buff* new_buffer(size_t size)
{
    auto* skb = new Buffer();
    skb->bytes = std::make_shared_for_overwrite<u8[]>(headroom + size);
    skb->head = skb->bytes.get();
    skb->data = skb->tail = skb->head + headroom;
    skb->end = skb->data + size;
    std::fill(skb->head, skb->end, sim::dirt);
    live.insert(skb);
    return skb;
}

void check_room(const u8* from, const u8* to, u32 size, const char* function)
{
    if (std::cmp_greater(size, to - from))
        sim::stop(std::string(function) + " overruns its socket buffer");
}

} // namespace

namespace sim {

sk_buff* make_skb(std::span<const u8> frame, size_t tailroom)
{
    sk_buff* skb = new_buffer(frame.size() + tailroom);
    std::copy(frame.begin(), frame.end(), skb_put(skb, static_cast<u32>(frame.size())));
    return skb;
}

size_t live_skbs()
{
    return live.size();
}

std::vector<ReceivedFrame>& received_frames()
{
    return received;
}

void set_receive_hook(std::function<void(const sk_buff&)> hook)
{
    receive_hook = std::move(hook);
}

} // namespace sim

sk_buff* dev_alloc_skb(u32 size)
{
    return sim::allocation_fails("dev_alloc_skb") || size > largest_buffer ? nullptr : new_buffer(size);
}

sk_buff* skb_clone(sk_buff* skb, gfp_t)
{
    if (sim::allocation_fails("skb_clone"))
        return nullptr;
    auto* clone = new Buffer{*skb, buffer_of(skb).bytes};
    live.insert(clone);
    return clone;
}

void kfree_skb(sk_buff* skb)
{
    if (!skb)
        return;
    if (live.erase(skb) == 0)
        sim::stop("a socket buffer is freed twice");
    if (buffer_of(skb).queued)
        sim::stop("a socket buffer is freed while it is queued");
    delete &buffer_of(skb);
}

void skb_reserve(sk_buff* skb, u32 size)
{
    check_room(skb->tail, skb->end, size, "skb_reserve");
    skb->data += size;
    skb->tail += size;
}

u8* skb_put(sk_buff* skb, u32 size)
{
    check_room(skb->tail, skb->end, size, "skb_put");
    skb->len += size;
    return std::exchange(skb->tail, skb->tail + size);
}

u8* skb_push(sk_buff* skb, u32 size)
{
    check_room(skb->head, skb->data, size, "skb_push");
    skb->len += size;
    return skb->data -= size;
}

u8* skb_pull(sk_buff* skb, u32 size)
{
    if (size > skb->len)
        return nullptr;
    skb->len -= size;
    return skb->data += size;
}

void skb_trim(sk_buff* skb, u32 size)
{
    if (size >= skb->len)
        return;
    skb->len = size;
    skb->tail = skb->data + size;
}

void skb_queue_head_init(sk_buff_head* queue)
{
    *queue = {};
}

void skb_queue_tail(sk_buff_head* queue, sk_buff* skb)
{
    if (std::exchange(buffer_of(skb).queued, true))
        sim::stop("a socket buffer is queued twice");
    skb->next = nullptr;
    (queue->first ? queue->last->next : queue->first) = skb;
    queue->last = skb;
    ++queue->qlen;
}

sk_buff* skb_dequeue(sk_buff_head* queue)
{
    sk_buff* skb = queue->first;
    if (!skb)
        return nullptr;
    queue->first = skb->next;
    --queue->qlen;
    buffer_of(skb).queued = false;
    return skb;
}

int netif_receive_skb(sk_buff* skb)
{
    if (!skb->dev || !skb->mac_header)
        sim::stop("a frame reaches the stack without a device or a MAC header");
    check_room(skb->data, skb->end, skb->len, "a received frame");
    if (receive_hook)
        receive_hook(*skb);
    else
        received.push_back(
            {skb->dev->name, {skb->mac_header, skb->data + skb->len}, skb->protocol, skb->pkt_type, skb->pkt_info});
    kfree_skb(skb);
    return 0;
}
