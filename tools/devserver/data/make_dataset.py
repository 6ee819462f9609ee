#!/usr/bin/env python3
"""Writes dataset.json, the development back end's built-in data set.

Dates are written as "@now+<n><unit>" (units m, h, d) or "@today+<n>d<hh:mm>"; the server turns
them into local date-time texts when it loads the data set, so the events stay current. Media
URLs begin with "@base", which the server replaces with its own address.

Options: --events N makes the complete staff member's list of events (statuses 0, 4 and 5) N long
by adding simple events after the built-in ones; --out FILE writes elsewhere (large data sets are
generated where they are needed, never kept beside this script).
"""
import argparse, json, os, random

random.seed(4)
here = os.path.dirname(os.path.abspath(__file__))
options = argparse.ArgumentParser(description=__doc__.splitlines()[0])
options.add_argument("--events", type=int, default=0, help="length of the complete staff member's events list")
options.add_argument("--out", default=os.path.join(here, "dataset.json"), help="file to write")
options = options.parse_args()

NOTIFICATIONS = {k: 1 for k in ["check", "new_love", "deleted_love", "messages", "invitation_event",
                                "current_event", "nearby_events", "update_events", "expiring_events",
                                "closed_events", "update_user"]}

def media(mid, collection, name, order=1):
    return {"id": mid, "collection_name": collection, "original_url": f"@base/media/{name}.png",
            "preview_url": f"@base/media/{name}-preview.png", "order_column": order}

def profile(uid_num, username, name=None, surname=None, birth=None, gender=None, sub_type=None, expire=None,
            suspended=None, staff=0, promoter=0, picture=True):
    p = {"id": uid_num, "username": username, "is_delayed_love": 0, "locale": "it", "bio": "",
         "rating": 5, "country_id": 110, "device_token": f"device-{uid_num}", "registration_status": 2,
         "contact_list_version": 1,
         "emails": [{"id": uid_num * 10, "email": f"{username}@quorvin.example", "is_primary": 1,
                     "verified_at": "@now-300d", "created_at": "@now-400d", "updated_at": "@now-30d",
                     "user_id": uid_num}],
         "phones": [{"user_id": uid_num, "phone": "", "prefix": "+39", "is_primary": 1,
                     "verified_at": "@now-300d", "created_at": "@now-400d", "updated_at": "@now-30d"}],
         "created_at": "@now-400d", "updated_at": "@now-2d", "deleted_at": None,
         "privacy_date": "@now-400d", "api_token_created_time": "@now-1d", "age": 31, "user_score": 120,
         "notification_preferences": NOTIFICATIONS, "is_staff": staff, "is_promoter": promoter,
         "media": [media(uid_num * 100, "profile_picture", f"user-{uid_num}")] if picture else []}
    for key, value in [("name", name), ("surname", surname), ("birth_day", birth), ("gender", gender),
                       ("subscription_type", sub_type), ("subscription_expire_at", expire),
                       ("suspended_at", suspended)]:
        p[key] = value
    return p

users = [
    {"uid": "staff-giulia", "phone": {"prefix": "+39", "number": "3331234567"}, "auth_code": "QRV7K2",
     "note": "staff member with a complete profile; administers most events",
     "profile": profile(1001, "giulia.r", "Giulia", "Rossi", "1990-04-12", 1, 2, "@now+200d", staff=1)},
    {"uid": "suspended-marco", "phone": {"prefix": "+39", "number": "3339876543"}, "auth_code": "SUSP01",
     "note": "suspended staff member (readmission screen)",
     "profile": profile(1002, "marco.b", "Marco", "Bianchi", "1985-11-02", 2, 1, None, suspended="@now-5d", staff=1)},
    {"uid": "incomplete-luca", "phone": {"prefix": "+39", "number": "3335550101"}, "auth_code": "INC001",
     "note": "profile without name, gender and birth day",
     "profile": profile(1003, "luca", picture=False)},
    {"uid": "promoter-sara", "phone": {"prefix": "+44", "number": "7700900123"}, "auth_code": "PRM001",
     "note": "promoter on the base plan (business features through the promoter flag)",
     "profile": profile(1004, "sara.p", "Sara", "Parker", "1993-06-30", 1, None, None, promoter=1)},
    {"uid": "business-ken", "phone": {"prefix": "+1", "number": "2025550143"}, "auth_code": "BIZ001",
     "note": "business plan, not staff",
     "profile": profile(1005, "ken.o", "Ken", "Ono", "1979-01-20", 2, 3, "@now+90d", picture=False)},
]
for i, u in enumerate(users):
    u["profile"]["phones"][0]["phone"] = u["phone"]["number"]
    u["profile"]["phones"][0]["prefix"] = u["phone"]["prefix"]
    u["proximity_key"] = "696969%02x-%04x-4%03x-8%03x-%012x" % (i + 1, random.getrandbits(16), random.getrandbits(12),
                                                                random.getrandbits(12), random.getrandbits(48))

FIRST = ["Alessia", "Bruno", "Chiara", "Davide", "Elena", "Fabio", "Greta", "Hugo", "Irene", "Jonas", "Kira",
         "Lorenzo", "Marta", "Nico", "Olga", "Paolo", "Rita", "Stefano", "Tina", "Ugo", "Vera", "Walter", "Yara", "Zeno"]
LAST = ["Conti", "Ferri", "Galli", "Lombardi", "Marino", "Moretti", "Neri", "Ricci", "Santoro", "Villa"]
GENDERS = ["female", "male", "transgender", "nonbinary", "undeclared"]
PLACES = [("Piazza del Duomo, Milano", "45.4642", "9.1900"), ("Via Roma 12, Torino", "45.0703", "7.6869"),
          ("Lungomare, Rimini", "44.0678", "12.5695"), ("Piazza Maggiore, Bologna", "44.4939", "11.3426"),
          ("Campo de' Fiori, Roma", "41.8955", "12.4722"), ("Brick Lane, London", "51.5215", "-0.0716")]
NAMES = ["Aperitivo in terrazza", "Silent disco", "Jazz al tramonto", "Mercatino vintage", "Speed networking",
         "Notte bianca", "Festival dello street food", "Yoga al parco", "Cinema sotto le stelle", "Quiz night",
         "Degustazione vini", "Concerto acustico", "Torneo di padel", "Serata latina", "Brunch della domenica",
         "Gita in barca", "Hackathon", "Mostra fotografica", "Karaoke party", "Corsa colorata",
         "Cena al buio", "Laboratorio di ceramica", "Open mic", "Caccia al tesoro", "Festa di primavera",
         "Sagra del tartufo", "Rooftop party", "Book club", "Dj set in spiaggia", "Maratona di giochi da tavolo",
         "Concerto d'organo", "Festa di fine estate"]
# (status, count): the list of administered events asks for 0, 4 and 5.
STATUSES = [0] * 8 + [4] * 4 + [5] * 8 + [2] * 4 + [3] * 4 + [7] * 4

member_id = 5000
media_id = 90000
events = []


def event_media(n, eid):
    """The pictures of the n-th event: none, one or two banners, and every fourth its own icon."""
    global media_id
    items = []
    for b in range(n % 3):
        media_id += 1
        items.append(media(media_id, "banners", f"event-{eid}-banner-{b}", b + 1))
    if n % 4 == 0:
        media_id += 1
        items.append(media(media_id, "custom_icon", f"event-{eid}-icon"))
    return items


for n, status in enumerate(STATUSES):
    eid = 201 + n
    place = PLACES[n % len(PLACES)]
    start_h = random.choice([-30, -6, -2, 3, 24, 72])
    duration_h = random.choice([4, 6, 10, 30])
    if n == 5:
        duration_h = 80  # longer than 48 hours: needs business features
    ev = {"id": eid, "uuid": "%08x-0000-4000-8000-%012x" % (eid, eid), "name": NAMES[n % len(NAMES)],
          "status": status, "address": place[0], "lat": place[1], "lng": place[2],
          "start_date": f"@now{start_h:+d}h", "end_date": f"@now{start_h + duration_h:+d}h",
          "created_at": "@now-40d", "show_score": 1, "likes": random.randint(0, 400),
          "subscribers_count": random.randint(0, 300), "max_subscribers": 500,
          "score": "%.1f" % random.uniform(3, 5), "is_reserved": 1 if n % 7 == 3 else 0,
          "is_renewable": 1 if n % 5 == 0 else 0, "distance": round(random.uniform(0.2, 30), 2),
          "checks_count": random.randint(0, 900)}
    if n % 3 != 2:
        ev["description"] = f"{ev['name']}: un evento della rete Quorvin. Porta gli amici!"
    if n % 4 != 1:
        ev["start_time"] = random.choice(["18:30:00", "21:00", "09:00:00", "12"])
        ev["end_time"] = random.choice(["23:30:00", "02:00:00", "18:00"])
    if n % 6 != 4:
        ev["icon_id"] = n % 12
    if status == 4:
        ev["last_admin_device_uuid"] = "0c4f7a4e-0000-4000-8000-000000000000"
        ev["last_admin_ping_at"] = "@now-1m"
    ev["media"] = event_media(n, eid)

    members = []
    for m in range(random.choice([0, 6, 14, 25, 45]) if n != 0 else 45):
        member_id += 1
        mem = {"id": member_id, "gender": GENDERS[m % 5], "is_suspended": m % 9 == 4,
               "created_at": f"@now-{m * 3 + 1}h"}
        if m % 11 != 10:
            mem["name"] = FIRST[(m + n) % len(FIRST)]
            mem["surname"] = LAST[(m * 3 + n) % len(LAST)]
        if m % 3 != 1:
            media_id += 1
            mem["media"] = [media(media_id, "profile_picture", f"member-{member_id}")]
        members.append(mem)
    online = sum(1 for m in members if not m["is_suspended"]) // 2
    stats = {"event_score": None if n % 5 == 1 else ev["score"], "likes_count": None if n % 6 == 2 else ev["likes"],
             "checks_count": ev["checks_count"], "participants_count": len(members),
             "participants_online_count": online, "participants_met_count": online // 2,
             "applied_checks_count": random.randint(0, 200), "received_checks_count": random.randint(0, 200),
             "subscribers_count": ev["subscribers_count"]}
    admins = ["staff-giulia"]
    if n % 8 == 0:
        admins.append("promoter-sara")
    if n % 10 == 1:
        admins.append("business-ken")
    if n % 12 == 2:
        admins.append("suspended-marco")
    events.append({"event": ev, "admins": admins, "rolling_key_seed": "%016x" % random.getrandbits(64),
                   "banned": ["promoter-sara"] if n == 9 else [], "members": members, "stats": stats})

# More events for the complete staff member, in the list's statuses, each with pictures like the
# built-in ones but without members. Their own random source leaves the built-in events as they are.
listed = sum(1 for e in events if "staff-giulia" in e["admins"] and e["event"]["status"] in (0, 4, 5))
extra = random.Random(5)
LISTED_STATUSES = [0] * 8 + [4] * 4 + [5] * 8
for k in range(max(0, options.events - listed)):
    n = len(STATUSES) + k
    eid = 201 + n
    place = PLACES[n % len(PLACES)]
    start_h = extra.choice([-30, -6, -2, 3, 24, 72])
    ev = {"id": eid, "uuid": "%08x-0000-4000-8000-%012x" % (eid, eid), "name": NAMES[n % len(NAMES)],
          "status": LISTED_STATUSES[k % len(LISTED_STATUSES)], "address": place[0], "lat": place[1], "lng": place[2],
          "start_date": f"@now{start_h:+d}h", "end_date": f"@now{start_h + extra.choice([4, 6, 10, 30]):+d}h",
          "created_at": "@now-40d", "show_score": 1, "likes": extra.randint(0, 12000),
          "subscribers_count": extra.randint(0, 300), "max_subscribers": 500, "score": "%.1f" % extra.uniform(3, 5),
          "is_reserved": 0, "is_renewable": 0, "distance": round(extra.uniform(0.2, 30), 2),
          "checks_count": extra.randint(0, 900), "icon_id": n % 108}
    ev["media"] = event_media(n, eid)
    events.append({"event": ev, "admins": ["staff-giulia"], "rolling_key_seed": "%016x" % extra.getrandbits(64),
                   "banned": [], "members": [], "stats": {}})

dataset = {"project_id": "demo-quorvin", "per_page": 12, "members_per_page": 20,
           "rolling_key_period_seconds": 300, "users": users, "events": events}
with open(options.out, "w") as f:
    # One user or event per line: small, and still readable in a diff.
    def line(value):
        return json.dumps(value, ensure_ascii=False, separators=(",", ":"))
    head = {k: v for k, v in dataset.items() if k not in ("users", "events")}
    f.write("{" + line(head)[1:-1] + ",\n")
    for key in ("users", "events"):
        f.write(f' "{key}": [\n')
        f.write(",\n".join("  " + line(item) for item in dataset[key]))
        f.write("\n ]" + (",\n" if key == "users" else "\n"))
    f.write("}\n")
